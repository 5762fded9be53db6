// Kills the explorer with SIGKILL while clients index and delete documents,
// restarts it on the same data directory and checks that every answered
// operation survived, that no document holds a body that was never sent or
// only part of one, and that the index opens without complaint.
//
// NIMBO_CRASH_CYCLES=<n> runs n kill cycles instead of the short default;
// NIMBO_TEST_SEED=<n> replays the run a failure names.

#include <fmt/core.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <boost/json/parse.hpp>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "doc_history.h"
#include "explorer_process.h"
#include "http_client.h"
#include "test_seed.h"

namespace nimbo::e2e {
namespace {

constexpr char kIndex[] = "crash";
constexpr int kDocs = 300;
constexpr int kClients = 8;
constexpr int kDefaultCycles = 4;
// How long the clients write before the kill, at most; a cycle that waits
// for a merge kills when one starts or at this limit.
constexpr auto kLongestCycle = std::chrono::milliseconds(1500);
constexpr auto kStatsPollInterval = std::chrono::milliseconds(5);
// A verification stops after this many documents that are wrong.
constexpr int kMostWrongDocsReported = 10;

constexpr char kMapping[] = R"({"default_mapping":{"properties":{)"
                            R"("doc":{"fields":[{"type":"text","analyzer":"keyword","store":true,"index":true}]},)"
                            R"("gen":{"fields":[{"type":"number","store":true,"index":true,"docvalues":true}]},)"
                            R"("text":{"fields":[{"type":"text","analyzer":"standard","store":true,"index":true,)"
                            R"("include_term_vectors":true}]}}}})";

int cyclesToRun() {
  const char* env = std::getenv("NIMBO_CRASH_CYCLES");
  if (env == nullptr) return kDefaultCycles;
  int cycles = 0;
  const std::string_view text(env);
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), cycles);
  if (error != std::errc() || end != text.data() + text.size() || cycles < 1) {
    ADD_FAILURE() << "NIMBO_CRASH_CYCLES=" << text << " is not a positive number";
    return kDefaultCycles;
  }
  return cycles;
}

std::string docId(int doc) { return fmt::format("doc{:04}", doc); }

// The text of one generation of one document: drawn from both, and of
// varying length, so that a body cut short or mixed from two writes shows.
std::string textOf(std::string_view id, uint64_t gen) {
  static constexpr std::array<std::string_view, 16> kWords = {"amber",  "basalt", "cobalt", "delta",  "ember", "fjord",
                                                              "garnet", "harbor", "indigo", "jasper", "kelp",  "lagoon",
                                                              "marble", "nectar", "onyx",   "pumice"};
  uint64_t x = 1469598103934665603ull;  // FNV-1a over the ID, then the generation mixed in
  for (const char c : id) x = (x ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  x ^= gen * 0x9E3779B97F4A7C15ull;
  const int count = 3 + static_cast<int>(x % 60);
  std::string text;
  for (int i = 0; i < count; ++i) {
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    if (i > 0) text += ' ';
    text += kWords[(x >> 33) % kWords.size()];
  }
  return text;
}

std::string bodyOf(const std::string& id, uint64_t gen) {
  return fmt::format(R"({{"doc":"{}","gen":{},"text":"{}"}})", id, gen, textOf(id, gen));
}

// Every operation of the current cycle, per document. Safe for concurrent
// use by the clients; the checks run when no client does.
class Ledger {
 public:
  Ledger() : docs_(kDocs) {}

  size_t Sent(int doc, DocState effect) {
    std::lock_guard lock(mutex_);
    return docs_[doc].Sent(effect, Clock::now());
  }
  void Acknowledged(int doc, size_t op) {
    const auto at = Clock::now();
    std::lock_guard lock(mutex_);
    docs_[doc].Acknowledged(op, at);
  }
  DocHistory& Doc(int doc) { return docs_[doc]; }

 private:
  std::mutex mutex_;
  std::vector<DocHistory> docs_;
};

struct ClientCounts {
  std::atomic<uint64_t> sent{0};
  std::atomic<uint64_t> acknowledged{0};
  std::mutex mutex;
  std::string unexpected;  // the first answer that was neither success nor a dead server
};

// Puts and deletes random documents on one keep-alive connection until the
// server is gone. An operation whose answer never came stays in flight.
void runClient(int port, uint64_t seed, Ledger& ledger, std::atomic<uint64_t>& lastGen, ClientCounts& counts) {
  std::mt19937_64 rng(seed);
  auto connection = std::make_unique<HttpConnection>(port);
  while (connection->Connected()) {
    const int doc = static_cast<int>(rng() % kDocs);
    const bool put = rng() % 10 < 7;
    const DocState effect = put ? DocState(lastGen.fetch_add(1) + 1) : std::nullopt;
    const std::string id = docId(doc);
    const std::string target = fmt::format("/api/{}/{}", kIndex, id);
    const size_t op = ledger.Sent(doc, effect);
    counts.sent.fetch_add(1);
    const HttpReply reply =
        put ? connection->Request("PUT", target, bodyOf(id, *effect)) : connection->Request("DELETE", target);
    if (reply.status == 200) {
      ledger.Acknowledged(doc, op);
      counts.acknowledged.fetch_add(1);
    } else if (reply.status == 0) {
      // Closed under us; a new connection fails once the server is dead.
      connection = std::make_unique<HttpConnection>(port);
    } else {
      std::lock_guard lock(counts.mutex);
      if (counts.unexpected.empty()) {
        counts.unexpected =
            fmt::format("{} {} answered {}: {}", put ? "PUT" : "DELETE", target, reply.status, reply.body);
      }
      return;
    }
  }
}

// The engine counters a cycle watches, from the diagnostic variables.
struct EngineCounters {
  bool fileMergeRunning = false;
  uint64_t fileMergesDone = 0;
  uint64_t fileSegments = 0;
  uint64_t persists = 0;
};

std::optional<EngineCounters> readCounters(HttpConnection& connection) {
  const HttpReply reply = connection.Request("GET", "/debug/vars");
  if (reply.status != 200) return std::nullopt;
  boost::system::error_code ec;
  const boost::json::value vars = boost::json::parse(reply.body, ec);
  if (ec) return std::nullopt;
  const auto* index = vars.find_pointer(fmt::format("/nimbo/indexes/{}/index", kIndex), ec);
  if (index == nullptr || !index->is_object()) return std::nullopt;
  const auto& stats = index->as_object();
  const auto counter = [&](const char* name) {
    const auto* value = stats.if_contains(name);
    return value != nullptr && value->is_number() ? value->to_number<uint64_t>() : uint64_t{0};
  };
  return EngineCounters{
      .fileMergeRunning = counter("TotFileMergePlinthBeg") > counter("TotFileMergePlinthEnd"),
      .fileMergesDone = counter("TotFileMergePlinthEnd"),
      .fileSegments = counter("TotFileSegmentsAtRoot"),
      .persists = counter("TotPersistLoopBeg"),
  };
}

// What the whole run saw, printed at its end.
struct RunSummary {
  int cycles = 0;
  uint64_t sent = 0;
  uint64_t acknowledged = 0;
  int killsDuringMerge = 0;
  uint64_t fileMergesDone = 0;
  uint64_t mostFileSegments = 0;
  uint64_t documentsAtEnd = 0;
};

class CrashTest : public ::testing::Test {
 protected:
  // Starts the explorer on the data directory; it must come up and open
  // the index without a complaint in its log.
  std::unique_ptr<ExplorerProcess> start() {
    auto explorer = std::make_unique<ExplorerProcess>(std::vector<std::string>{"-dataDir", data_.path()});
    EXPECT_TRUE(explorer->Running()) << explorer->Stderr();
    return explorer;
  }

  void expectCleanOpen(const ExplorerProcess& explorer) {
    const std::string log = explorer.Stderr();
    EXPECT_NE(log.find(fmt::format("registered index: {}\n", kIndex)), std::string::npos) << log;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
      std::string lower = line;
      std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
      for (const char* word : {"error", "unable", "got err", "missing", "corrupt"}) {
        EXPECT_EQ(lower.find(word), std::string::npos) << "log line: " << line;
      }
    }
  }

  // Compares every document and the count with what the clients did, then
  // takes what is there as the settled state.
  void verify(ExplorerProcess& explorer) {
    expectCleanOpen(explorer);
    HttpConnection connection(explorer.port());
    ASSERT_TRUE(connection.Connected());
    uint64_t found = 0;
    int wrong = 0;
    for (int doc = 0; doc < kDocs && wrong < kMostWrongDocsReported; ++doc) {
      const std::string id = docId(doc);
      const HttpReply reply = connection.Request("GET", fmt::format("/api/{}/{}", kIndex, id));
      DocState observed;
      if (reply.status == 200) {
        ++found;
        const auto generation = sentGeneration(id, reply.body);
        if (!generation) {
          ++wrong;
          continue;
        }
        observed = *generation;
      } else if (reply.status != 404) {
        ADD_FAILURE() << id << " answered " << reply.status << ": " << reply.body;
        ++wrong;
        continue;
      }
      DocHistory& history = ledger_.Doc(doc);
      if (!history.Allows(observed)) {
        ADD_FAILURE() << id << " holds " << (observed ? "gen " + std::to_string(*observed) : std::string("nothing"))
                      << "; history: " << history.Describe();
        ++wrong;
      }
      history.Settle(observed);
    }
    if (wrong > 0) return;
    const HttpReply count = connection.Request("GET", fmt::format("/api/{}/_count", kIndex));
    ASSERT_EQ(count.status, 200) << count.body;
    EXPECT_EQ(count.body, fmt::format("{{\"status\":\"ok\",\"count\":{}}}\n", found));
    summary_.documentsAtEnd = found;
  }

  // The generation of a fetched document, whose stored fields must be
  // exactly a body that was sent; nullopt, with the failure reported, when
  // they are not.
  std::optional<uint64_t> sentGeneration(const std::string& id, const std::string& answer) {
    boost::system::error_code ec;
    const boost::json::value parsed = boost::json::parse(answer, ec);
    const auto* fields = ec ? nullptr : parsed.find_pointer("/fields", ec);
    const auto* object = fields != nullptr ? fields->if_object() : nullptr;
    const auto* gen = object != nullptr ? object->if_contains("gen") : nullptr;
    if (gen == nullptr || !gen->is_number()) {
      ADD_FAILURE() << id << ": not a body that was sent: " << answer;
      return std::nullopt;
    }
    const auto generation = gen->to_number<uint64_t>();
    const auto* doc = object->if_contains("doc");
    const auto* text = object->if_contains("text");
    const bool sent = generation <= lastGen_.load() && doc != nullptr && doc->is_string() && doc->as_string() == id &&
                      text != nullptr && text->is_string() && text->as_string() == textOf(id, generation);
    if (!sent) {
      ADD_FAILURE() << id << ": not a body that was sent: " << answer;
      return std::nullopt;
    }
    return generation;
  }

  // Clients write until the explorer is killed: at a random moment, or,
  // when `duringMerge`, as soon as the engine is seen writing a merged file.
  void loadAndKill(ExplorerProcess& explorer, std::mt19937_64& rng, bool duringMerge) {
    ClientCounts counts;
    std::vector<std::jthread> clients;
    for (int i = 0; i < kClients; ++i) {
      clients.emplace_back(runClient, explorer.port(), rng(), std::ref(ledger_), std::ref(lastGen_), std::ref(counts));
    }
    const auto longest = std::chrono::duration_cast<std::chrono::milliseconds>(kLongestCycle).count();
    const auto deadline = Clock::now() + std::chrono::milliseconds(duringMerge ? longest : rng() % longest);
    HttpConnection statsConnection(explorer.port());
    EngineCounters last;
    while (Clock::now() < deadline) {
      if (auto counters = readCounters(statsConnection)) last = *counters;
      if (duringMerge && last.fileMergeRunning) break;
      std::this_thread::sleep_for(kStatsPollInterval);
    }
    explorer.Kill(SIGKILL);
    clients.clear();

    EXPECT_EQ(counts.unexpected, "");
    summary_.sent += counts.sent;
    summary_.acknowledged += counts.acknowledged;
    summary_.killsDuringMerge += last.fileMergeRunning ? 1 : 0;
    summary_.fileMergesDone += last.fileMergesDone;
    summary_.mostFileSegments = std::max(summary_.mostFileSegments, last.fileSegments);
  }

  TempDir data_;
  Ledger ledger_;
  std::atomic<uint64_t> lastGen_{0};
  RunSummary summary_;
};

TEST_F(CrashTest, AcknowledgedOperationsSurviveKills) {
  const nimbo::testing::TestSeed seed(20261217);
  std::mt19937_64 rng(seed.value());
  const int cycles = cyclesToRun();

  auto explorer = start();
  ASSERT_TRUE(explorer->Running());
  const HttpReply created = Fetch(explorer->port(), "PUT", fmt::format("/api/{}", kIndex), kMapping);
  ASSERT_EQ(created.status, 200) << created.body;

  for (int cycle = 0; cycle < cycles; ++cycle) {
    SCOPED_TRACE(fmt::format("kill cycle {} of {}", cycle + 1, cycles));
    // Every other cycle waits for a merge, so kills land in the middle of
    // merging as well as at random moments.
    loadAndKill(*explorer, rng, cycle % 2 == 1);
    summary_.cycles = cycle + 1;
    explorer = start();
    ASSERT_TRUE(explorer->Running());
    verify(*explorer);
    if (HasFailure()) break;
    if ((cycle + 1) % 100 == 0) std::cout << fmt::format("{} kill cycles passed", cycle + 1) << std::endl;
  }

  std::cout << fmt::format(
      "{} kill cycles: {} operations sent, {} acknowledged; {} kills while a merged file was being written, "
      "{} merged files written, at most {} segment files at the root; {} documents at the end\n",
      summary_.cycles, summary_.sent, summary_.acknowledged, summary_.killsDuringMerge, summary_.fileMergesDone,
      summary_.mostFileSegments, summary_.documentsAtEnd);
  EXPECT_GT(summary_.acknowledged, 0u) << "no operation was answered before the kills";
  EXPECT_GT(summary_.fileMergesDone + summary_.killsDuringMerge, 0u)
      << "the engine never merged files during the run, so kills never met a merge";
}

}  // namespace
}  // namespace nimbo::e2e
