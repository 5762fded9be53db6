// Indexes the packages corpus into a running explorer with one PUT per
// document from several keep-alive clients, each PUT answered once the
// document is on disk, and reports documents per second, the engine's
// persists behind them and the explorer's peak memory.
//
//   tessel_http_bench CORPUS.jsonl --port P [--pid PID] [--clients N] [--limit N] [--index NAME] [--label TEXT]
//
// With --pid, the explorer's peak resident size is read from /proc.
// Prints rows of a Markdown table.

#include <fmt/core.h>

#include <atomic>
#include <boost/json/parse.hpp>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench_index.h"
#include "http_client.h"

namespace nimbo::bench {
namespace {

using Clock = std::chrono::steady_clock;

struct Options {
  std::filesystem::path corpus;
  int port = 0;
  int pid = 0;
  int clients = 16;
  uint64_t limit = 0;
  std::string index = "packages";
  // Prefixed to every printed row, so results of several runs can be told apart in one table.
  std::string label = "HTTP";  // begins every row
};

Result<Options> parseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--port" && hasValue) {
      options.port = std::atoi(argv[++i]);
    } else if (arg == "--pid" && hasValue) {
      options.pid = std::atoi(argv[++i]);
    } else if (arg == "--clients" && hasValue) {
      options.clients = std::atoi(argv[++i]);
    } else if (arg == "--limit" && hasValue) {
      options.limit = std::strtoull(argv[++i], nullptr, 10);
    } else if (arg == "--index" && hasValue) {
      options.index = argv[++i];
    } else if (arg == "--label" && hasValue) {
      options.label = argv[++i];
    } else if (!arg.starts_with("-") && options.corpus.empty()) {
      options.corpus = arg;
    } else {
      return Fail("unknown argument " + arg);
    }
  }
  if (options.corpus.empty() || options.port <= 0 || options.clients <= 0) {
    return Fail(
        "usage: tessel_http_bench CORPUS.jsonl --port P [--pid PID] [--clients N] [--limit N] [--index NAME] [--label "
        "TEXT]");
  }
  return options;
}

struct Doc {
  std::string id;
  std::string json;
};

// Every document is parsed and held in memory before any request is sent, so parsing costs no time
// in the measured phase. The original line is kept as the PUT body and CorpusDocID supplies the id
// for the URL.
Result<std::vector<Doc>> loadCorpus(const Options& options) {
  NIMBO_ASSIGN_OR_RETURN(auto corpus, CorpusReader::Open(options.corpus));
  std::vector<Doc> docs;
  std::string line;
  // A limit of 0 means the whole corpus.
  while ((options.limit == 0 || docs.size() < options.limit) && corpus.Next(line)) {
    boost::system::error_code ec;
    const boost::json::value document = boost::json::parse(line, ec);
    // The reported number is the count of documents read so far plus one.
    if (ec) return Fail("corpus line " + std::to_string(docs.size() + 1) + ": " + ec.message());
    NIMBO_ASSIGN_OR_RETURN(auto id, CorpusDocID(document));
    docs.push_back({std::move(id), std::move(line)});
  }
  return docs;
}

// The engine counter of the index from the explorer's diagnostic variables.
Result<uint64_t> engineCounter(int port, const std::string& index, const char* name) {
  const e2e::HttpReply reply = e2e::Fetch(port, "GET", "/debug/vars");
  boost::system::error_code ec;
  const boost::json::value vars = boost::json::parse(reply.body, ec);
  // Looks up /nimbo/indexes/INDEX/index/NAME in the JSON from /debug/vars. A body that does not
  // parse, a missing counter and a value that is not a number all give the same error.
  const auto* value = ec ? nullptr : vars.find_pointer(fmt::format("/nimbo/indexes/{}/index/{}", index, name), ec);
  if (value == nullptr || !value->is_number()) return Fail(fmt::format("no counter {} in /debug/vars", name));
  return value->to_number<uint64_t>();
}

Status run(const Options& options) {
  NIMBO_ASSIGN_OR_RETURN(const auto docs, loadCorpus(options));
  const std::string indexPath = "/api/" + options.index;
  // The benchmark mapping is sent as the body; only a 200 reply lets the run go on.
  const e2e::HttpReply created = e2e::Fetch(options.port, "PUT", indexPath, kBenchMapping);
  if (created.status != 200)
    return Fail(fmt::format("creating the index answered {}: {}", created.status, created.body));
  // Counters are read before and after the load, and only the differences are reported.
  NIMBO_ASSIGN_OR_RETURN(const uint64_t persistedBefore,
                         engineCounter(options.port, options.index, "TotPersistedSegments"));
  NIMBO_ASSIGN_OR_RETURN(const uint64_t builtBefore,
                         engineCounter(options.port, options.index, "TotIntroducedSegmentsBatch"));
  // If reading CPU time fails, value_or(0) uses 0.
  const double cpuBefore = options.pid > 0 ? CpuSeconds(options.pid).value_or(0) : 0;

  std::atomic<uint64_t> failures{0};
  std::string firstFailure;
  std::once_flag failureNoted;
  const auto start = Clock::now();
  {
    std::vector<std::jthread> clients;
    for (int client = 0; client < options.clients; ++client) {
      clients.emplace_back([&, client] {
        e2e::HttpConnection connection(options.port);
        // Documents are dealt round-robin. With 16 clients, client 3 sends documents 3, 19, 35,
        // and so on, and every document is sent by exactly one client.
        for (size_t i = client; i < docs.size(); i += options.clients) {
          const e2e::HttpReply reply = connection.Request("PUT", indexPath + "/" + docs[i].id, docs[i].json);
          if (reply.status == 200) continue;
          failures.fetch_add(1);
          // Several clients can fail at once; call_once keeps only the first message, so
          // firstFailure is written by one thread.
          std::call_once(failureNoted,
                         [&] { firstFailure = fmt::format("{}: {} {}", docs[i].id, reply.status, reply.body); });
          // A status of 0 ends only this client's loop; its remaining documents are not sent,
          // while the other clients go on.
          if (reply.status == 0) return;
        }
      });
    }
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const double cpuAfter = options.pid > 0 ? CpuSeconds(options.pid).value_or(0) : 0;
  NIMBO_ASSIGN_OR_RETURN(const uint64_t persistedAfter,
                         engineCounter(options.port, options.index, "TotPersistedSegments"));
  NIMBO_ASSIGN_OR_RETURN(const uint64_t builtAfter,
                         engineCounter(options.port, options.index, "TotIntroducedSegmentsBatch"));
  // Failures are checked only after the counters are read, so a run with any failed PUT prints no
  // rows.
  if (failures > 0) return Fail(fmt::format("{} PUTs failed, the first {}", failures.load(), firstFailure));

  const uint64_t persisted = persistedAfter - persistedBefore;
  PrintRow(options.label + ": clients", fmt::format("{} keep-alive", options.clients));
  PrintRow(options.label + ": documents", fmt::format("{}", docs.size()));
  PrintRow(options.label + ": seconds", fmt::format("{:.2f}", seconds));
  PrintRow(options.label + ": durable docs/s", fmt::format("{:.0f}", docs.size() / seconds));
  PrintRow(options.label + ": persisted segments/s (engine counter TotPersistedSegments)",
           fmt::format("{:.0f}", persisted / seconds));
  PrintRow(options.label + ": documents per persisted segment",
           fmt::format("{:.1f}", persisted ? double(docs.size()) / persisted : 0.0));
  const uint64_t built = builtAfter - builtBefore;
  // Uses the batch-introduction counter, which is separate from the persisted count above.
  PrintRow(options.label + ": documents per segment built from PUTs",
           fmt::format("{:.1f}", built ? double(docs.size()) / built : 0.0));
  if (options.pid > 0) {
    // 12 CPU seconds over 100,000 documents print 0.120 ms per document.
    PrintRow(options.label + ": explorer CPU ms per document",
             fmt::format("{:.3f}", (cpuAfter - cpuBefore) * 1e3 / docs.size()));
  }
  if (options.pid > 0) {
    NIMBO_ASSIGN_OR_RETURN(const double rss, PeakRssMb(options.pid));
    PrintRow(options.label + ": explorer peak RSS MB (VmHWM)", fmt::format("{:.0f}", rss));
  }
  return {};
}

}  // namespace
}  // namespace nimbo::bench

int main(int argc, char** argv) {
  const auto options = nimbo::bench::parseOptions(argc, argv);
  return nimbo::bench::ExitStatus(options ? nimbo::bench::run(*options)
                                          : nimbo::Status(std::unexpected(options.error())));
}
