/*
 * Helpers for the indexing benchmarks. IndexCorpus runs a small pipeline: the calling thread
 * parses corpus lines into a batch, hands each full batch through a one-slot handoff to two
 * applier threads, and counts batches until their persisted callbacks report them on disk.
 * WaitForMergingToSettle polls the index's statistics counters and the store's segment-file count
 * every 100 ms until they stay idle long enough. The remaining helpers read figures from /proc or
 * the file system, print table rows, and own a temporary directory that is deleted with its owner.
 */
#include "bench_index.h"

#include <fmt/core.h>
#include <fmt/format.h>
#include <stdlib.h>
#include <unistd.h>

#include <boost/json/parse.hpp>
#include <condition_variable>
#include <future>
#include <mutex>
#include <sstream>
#include <thread>

#include "mapping/index_mapping.h"
#include "nimbo/batch.h"
#include "nimbo/config.h"

namespace nimbo::bench {

namespace fs = std::filesystem;

const char kBenchMapping[] =
    R"({"default_mapping":{"dynamic":false,"properties":{)"
    R"("name":{"fields":[{"type":"text","analyzer":"keyword","index":true}]},)"
    R"("section":{"fields":[{"type":"text","analyzer":"keyword","index":true}]},)"
    R"("version":{"fields":[{"type":"text","analyzer":"keyword","index":true}]},)"
    R"("maintainer":{"fields":[{"type":"text","analyzer":"standard","index":true}]},)"
    R"("description":{"fields":[{"type":"text","analyzer":"standard","index":true,"include_term_vectors":true}]},)"
    R"("installed_size":{"fields":[{"type":"number","index":true,"docvalues":true}]}}}})";

Result<CorpusReader> CorpusReader::Open(const fs::path& path) {
  std::ifstream in(path);
  // The reader takes ownership of the stream by move.
  if (!in) return Fail("cannot read the corpus " + path.string());
  return CorpusReader(std::move(in));
}

// Only truly empty lines are skipped. A line of spaces is returned and then fails to parse as
// JSON.
bool CorpusReader::Next(std::string& line) {
  while (std::getline(in_, line)) {
    if (!line.empty()) return true;
  }
  return false;
}

Result<std::string> CorpusDocID(const boost::json::value& document) {
  const auto* object = document.if_object();
  const auto* name = object != nullptr ? object->if_contains("name") : nullptr;
  // This fails for a document that is not an object, lacks "name", or has a non-string name.
  if (name == nullptr || !name->is_string()) return Fail("corpus document without a name");
  return std::string(name->as_string());
}

Result<std::unique_ptr<IndexImpl>> CreateBenchIndex(const fs::path& path, bool unsafeBatches,
                                                    std::string_view mappingJson) {
  NIMBO_ASSIGN_OR_RETURN(auto mapping, mapping::ParseIndexMapping(mappingJson, Config().TokenMapDirectory));
  boost::json::object config;
  // The key is added only when requested, so otherwise the index gets an empty config object.
  if (unsafeBatches) config["unsafe_batch"] = true;
  return IndexImpl::Create(path.string(), std::move(mapping), Config().DefaultIndexType, Config().DefaultKVStore,
                           std::move(config));
}

Result<Indexed> IndexCorpus(IndexImpl& index, CorpusReader& corpus, size_t batchSize, uint64_t limit) {
  // A loader's stages run side by side, as a real one would: this thread
  // reads and maps documents into the next batch while applier threads
  // hand earlier ones to the engine, which builds their segments at once.
  constexpr int kAppliers = 2;
  // mu and cv guard ready, finished and applied between this thread and the appliers.
  std::mutex mu;
  std::condition_variable cv;
  std::unique_ptr<Batch> ready;  // mapped, waiting for an applier
  bool finished = false;
  Status applied;
  // Batches not yet on disk; shared with the engine's callbacks, which may
  // run after an error has made this function return.
  struct Durable {
    std::mutex mu;
    std::condition_variable cv;
    uint64_t pending = 0;
    Status status;
  };
  // The counter lives in a shared_ptr because each callback keeps its own copy, so it stays valid
  // after an early return.
  auto durable = std::make_shared<Durable>();
  std::vector<std::jthread> appliers;
  for (int i = 0; i < kAppliers; ++i) {
    appliers.emplace_back([&] {
      while (true) {
        std::unique_ptr<Batch> batch;
        {
          std::unique_lock lock(mu);
          cv.wait(lock, [&] { return ready != nullptr || finished; });
          // An applier exits only once finished is set and the slot is empty, so a batch already
          // handed over is still applied.
          if (ready == nullptr) return;
          batch = std::move(ready);
        }
        // This wakes handOver, which may be waiting for the slot to empty.
        cv.notify_all();
        Status status = index.ApplyBatch(*batch);
        std::lock_guard lock(mu);
        // Status is true when it is OK, so only the first applier error is kept.
        if (!status && applied) applied = status;
      }
    });
  }
  // pending is raised before the callback is registered, so the callback's decrement can never
  // precede it. The handoff then blocks until the single slot is free.
  auto handOver = [&](std::unique_ptr<Batch> batch) {
    {
      std::lock_guard lock(durable->mu);
      ++durable->pending;
    }
    batch->SetPersistedCallback([durable](const Status& status) {
      std::lock_guard lock(durable->mu);
      if (!status && durable->status) durable->status = status;
      --durable->pending;
      durable->cv.notify_all();
    });
    std::unique_lock lock(mu);
    cv.wait(lock, [&] { return ready == nullptr; });
    ready = std::move(batch);
    cv.notify_all();
  };

  Indexed done;
  Status read;
  auto batch = index.NewBatch();
  std::string line;
  bool more = corpus.Next(line);
  while (more) {
    boost::system::error_code ec;
    const boost::json::value document = boost::json::parse(line, ec);
    if (ec) {
      // The number counts non-empty lines read so far, since Next skips empty ones.
      read = Fail("corpus line " + std::to_string(done.docs + 1) + ": " + ec.message());
      break;
    }
    auto id = CorpusDocID(document);
    if (!id) {
      read = Fail(id.error());
      break;
    }
    if (auto added = batch->IndexDocument(*id, document); !added) {
      read = added;
      break;
    }
    ++done.docs;
    done.bytes += line.size();
    // With limit 5, reading stops right after the fifth document, without consuming a sixth line.
    more = (limit == 0 || done.docs < limit) && corpus.Next(line);
    // A batch is handed over when it reaches batchSize or when input ends. With batchSize 1000,
    // documents 1–999 continue and the 1000th triggers the handover. On a parse or mapping error,
    // the batch being filled is dropped.
    if (more && batch->Size() < batchSize) continue;
    handOver(std::move(batch));
    batch = index.NewBatch();
  }
  {
    std::lock_guard lock(mu);
    finished = true;
  }
  cv.notify_all();
  // Clearing the jthreads joins them, so every handed-over batch has been applied before any error
  // is checked.
  appliers.clear();
  // On a read or apply error, this returns without waiting for pending batches to persist.
  NIMBO_RETURN_IF_ERROR(read);
  NIMBO_RETURN_IF_ERROR(applied);
  std::unique_lock lock(durable->mu);
  // This waits until the persisted callback of every handed-over batch has run.
  durable->cv.wait(lock, [&] { return durable->pending == 0; });
  NIMBO_RETURN_IF_ERROR(durable->status);
  return done;
}

uint64_t EngineCounter(const IndexImpl& index, const char* name) {
  const boost::json::object stats = index.StatsMap();
  const auto* engine = stats.if_contains("index");
  // A missing "index" object, a missing name or a non-numeric value all give 0.
  const auto* value = engine != nullptr && engine->is_object() ? engine->as_object().if_contains(name) : nullptr;
  return value != nullptr && value->is_number() ? value->to_number<uint64_t>() : 0;
}

bool WaitForMergingToSettle(const IndexImpl& index, const fs::path& store, std::chrono::milliseconds quiet,
                            std::chrono::milliseconds timeout) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + timeout;
  // files starts at -1, so the first poll always resets the quiet clock. With quiet = 3 s, about
  // 30 consecutive idle polls with an unchanged count are needed.
  int files = -1;
  auto unchangedSince = Clock::now();
  while (Clock::now() < deadline) {
    const int now = SegmentFileCount(store);
    const bool busy = EngineCounter(index, "num_root_memorysegments") > 0 ||
                      EngineCounter(index, "TotFileMergePlinthBeg") != EngineCounter(index, "TotFileMergePlinthEnd");
    if (busy || now != files) {
      files = now;
      unchangedSince = Clock::now();
    } else if (Clock::now() - unchangedSince >= quiet) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// Counts ".plinth" entries directly in store, not in subdirectories. A missing directory gives 0,
// and an iteration error returns the count so far.
int SegmentFileCount(const fs::path& store) {
  int count = 0;
  std::error_code ec;
  // Files come and go while the engine merges; a vanished entry is skipped.
  for (fs::directory_iterator it(store, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() == ".plinth") ++count;
  }
  return count;
}

uint64_t DirectoryBytes(const fs::path& dir) {
  uint64_t bytes = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code sizeError;
    // Entries whose type or size cannot be read are skipped rather than failing the sum.
    if (it->is_regular_file(sizeError)) {
      const auto size = it->file_size(sizeError);
      if (!sizeError) bytes += size;
    }
  }
  return bytes;
}

void PrintRow(std::string_view figure, const std::string& value) { fmt::print("| {} | {} |\n", figure, value); }

int ExitStatus(const Status& done) {
  if (done) return 0;
  fmt::print(stderr, "{}\n", done.error().message());
  return 1;
}

Result<double> PeakRssMb(int pid) {
  std::ifstream status(fmt::format("/proc/{}/status", pid));
  for (std::string line; std::getline(status, line);) {
    // VmHWM is given in kB, so "VmHWM:  204800 kB" gives 200.0. An unreadable file yields no lines
    // and fails.
    if (line.starts_with("VmHWM:")) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
  }
  return Fail(fmt::format("no VmHWM for process {}", pid));
}

Result<double> CpuSeconds(int pid) {
  std::ifstream stat(fmt::format("/proc/{}/stat", pid));
  std::string line;
  std::getline(stat, line);
  // The command name may hold spaces; the fields after it do not.
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return Fail(fmt::format("no CPU times for process {}", pid));
  // Skips the ") " after the name, so the process state is field 1.
  std::istringstream fields(line.substr(close + 2));
  std::string field;
  double ticks = 0;
  // utime and stime are the 12th and 13th fields after the name.
  for (int i = 1; i <= 13 && fields >> field; ++i) {
    if (i >= 12) ticks += std::strtod(field.c_str(), nullptr);
  }
  // Clock ticks are converted to seconds; for example, 300 ticks at 100 per second gives 3.0.
  return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

Result<std::unique_ptr<ScratchDir>> ScratchDir::Create(const fs::path& parent) {
  std::error_code ec;
  const fs::path base = parent.empty() ? fs::temp_directory_path(ec) : parent;
  std::string pattern = (base / "nimbo-bench-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in pattern in place, so pattern becomes the path that was created.
  if (ec || ::mkdtemp(pattern.data()) == nullptr) return Fail("cannot make a directory under " + base.string());
  return std::unique_ptr<ScratchDir>(new ScratchDir(pattern));
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // Removal errors are ignored.
  fs::remove_all(path_, ec);
}

}  // namespace nimbo::bench
