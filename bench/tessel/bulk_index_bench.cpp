// Indexes the packages corpus through the library in batches and reports
// the speed to a durable index, the peak memory, the index size once
// background merging has settled, and the segment files over time.
//
//   tessel_bulk_bench CORPUS.jsonl [--limit N] [--batch N] [--dir DIR] [--durable-batches]
//
// By default a batch returns once visible and the import counts as done when
// the last batch is on disk; --durable-batches waits for each batch instead.
// Prints rows of a Markdown table.

#include <fmt/core.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench_index.h"
#include "nimbo/config.h"

namespace nimbo::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Options {
  fs::path corpus;
  fs::path dir;
  uint64_t limit = 0;
  size_t batch = 1000;
  bool durableBatches = false;
};

// Reads flags and at most one positional argument, the corpus path. A value flag given as the last
// argument has no value, so it falls through to the final branch and is reported as an unknown
// argument, as is a second positional argument. Numbers go through strtoull, so text that is not a
// number gives 0.
Result<Options> parseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--limit" && hasValue) {
      options.limit = std::strtoull(argv[++i], nullptr, 10);
    } else if (arg == "--batch" && hasValue) {
      options.batch = std::strtoull(argv[++i], nullptr, 10);
    } else if (arg == "--dir" && hasValue) {
      options.dir = argv[++i];
    } else if (arg == "--durable-batches") {
      options.durableBatches = true;
    } else if (!arg.starts_with("-") && options.corpus.empty()) {
      options.corpus = arg;
    } else {
      return Fail("unknown argument " + arg);
    }
  }
  // A batch size of 0 is refused here, whether it was given as "--batch 0" or as text that
  // strtoull read as 0.
  if (options.corpus.empty() || options.batch == 0) {
    return Fail("usage: tessel_bulk_bench CORPUS.jsonl [--limit N] [--batch N] [--dir DIR] [--durable-batches]");
  }
  return options;
}

// ru_maxrss is the highest resident size the process has reached, not its current size. A later
// call therefore never reports less than an earlier one, which is why run can read it once after
// the import and again after merging.
double peakRssMb() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  // Dividing kilobytes by 1024 gives mebibytes: 2,097,152 KB prints as 2048.
  return usage.ru_maxrss / 1024.0;  // kilobytes on Linux
}

// Counts the segment files once a second until stopped.
class FileSampler {
 public:
  // The first count is taken one second after construction. A stop request is only seen after the
  // current sleep ends, so stopping can take up to a second.
  explicit FileSampler(fs::path store)
      : thread_([this, store = std::move(store)](std::stop_token stop) {
          while (!stop.stop_requested()) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            std::lock_guard lock(mutex_);
            counts_.push_back(SegmentFileCount(store));
          }
        }) {}
  // Returns a copy made under the lock, so the caller never reads the vector while the sampling
  // thread appends to it.
  std::vector<int> Counts() {
    std::lock_guard lock(mutex_);
    return counts_;
  }

 private:
  std::mutex mutex_;
  std::vector<int> counts_;
  // Members are built in declaration order, so the mutex and vector exist before the thread
  // starts. They are destroyed in reverse order, so the jthread requests stop and joins before
  // they go.
  std::jthread thread_;  // last: stops before the members it uses go
};

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

Status run(const Options& options) {
  Config();
  NIMBO_ASSIGN_OR_RETURN(auto corpus, CorpusReader::Open(options.corpus));
  NIMBO_ASSIGN_OR_RETURN(auto scratch, ScratchDir::Create(options.dir));
  const fs::path path = scratch->path() / "packages";
  const fs::path store = path / "store";

  // The clock starts before the index is created, so creating it counts toward "seconds until
  // durable".
  const auto start = Clock::now();
  // The second argument is true unless --durable-batches is given, so by default a batch returns
  // once its documents are visible rather than on disk.
  NIMBO_ASSIGN_OR_RETURN(auto index, CreateBenchIndex(path, !options.durableBatches));
  FileSampler sampler(store);
  NIMBO_ASSIGN_OR_RETURN(const Indexed indexed, IndexCorpus(*index, corpus, options.batch, options.limit));
  // IndexCorpus has returned here, so this is the moment the import counts as durable, and merging
  // time is measured from it.
  const auto durable = Clock::now();
  // Read before the merge wait, so this row is the peak of the import alone.
  const double importRss = peakRssMb();

  // Waits at most five minutes; if that passes, the merge row reports "not within 5 minutes"
  // instead of a time.
  const bool settled = WaitForMergingToSettle(*index, store, std::chrono::seconds(3), std::chrono::minutes(5));
  const auto settledAt = Clock::now();
  const uint64_t indexBytes = DirectoryBytes(path);
  const int files = SegmentFileCount(store);
  // The sampler keeps running until run returns, but only the counts taken up to now are printed.
  const auto fileCounts = sampler.Counts();

  const double importSeconds = seconds(durable - start);
  // Decimal megabytes: 250,000,000 corpus bytes give 250.0.
  const double mb = indexed.bytes / 1e6;
  const auto engineSeconds = [&](const char* counter) {
    // The engine counters are divided by 1e9, reading them as nanoseconds: 3,200,000,000 prints as
    // "3.20".
    return fmt::format("{:.2f}", EngineCounter(*index, counter) / 1e9);
  };
  PrintRow(options.durableBatches ? "bulk: batches" : "bulk: batches (visible at once, on disk at the end)",
           fmt::format("{} of {} documents", (indexed.docs + options.batch - 1) / options.batch, options.batch));
  PrintRow("bulk: documents", fmt::format("{}", indexed.docs));
  PrintRow("bulk: corpus MB", fmt::format("{:.1f}", mb));
  PrintRow("bulk: seconds until durable", fmt::format("{:.2f}", importSeconds));
  PrintRow("bulk: docs/s", fmt::format("{:.0f}", indexed.docs / importSeconds));
  PrintRow("bulk: MB/s", fmt::format("{:.1f}", mb / importSeconds));
  PrintRow("bulk: peak RSS MB, import", fmt::format("{:.0f}", importRss));
  // The peak now also covers merging, so it is at least the import figure printed above.
  PrintRow("bulk: peak RSS MB, import and merging", fmt::format("{:.0f}", peakRssMb()));
  PrintRow("bulk: engine analysis s (summed over workers)", engineSeconds("TotAnalysisTime"));
  PrintRow("bulk: engine segment building s", engineSeconds("TotIndexTime"));
  PrintRow("bulk: engine in-memory merge s (before persisting)", engineSeconds("TotMemMergePlinthTime"));
  PrintRow("bulk: engine file merge s", engineSeconds("TotFileMergePlinthTime"));
  PrintRow("bulk: merging settled after s",
           settled ? fmt::format("{:.1f}", seconds(settledAt - durable)) : std::string("not within 5 minutes"));
  PrintRow("bulk: index MB once settled", fmt::format("{:.1f}", indexBytes / 1e6));
  PrintRow("bulk: segment files once settled", fmt::format("{}", files));
  std::string counts;
  // Joins the per-second samples with single spaces, e.g. "4 7 12 9", with no leading space.
  for (const int count : fileCounts) counts += (counts.empty() ? "" : " ") + std::to_string(count);
  PrintRow("bulk: segment files, each second", counts);
  // The index's close status becomes the result of the run.
  return index->Close();
}

}  // namespace
}  // namespace nimbo::bench

int main(int argc, char** argv) {
  const auto options = nimbo::bench::parseOptions(argc, argv);
  // A parse failure is turned into a Status, so usage errors reach ExitStatus the same way run's
  // errors do.
  return nimbo::bench::ExitStatus(options ? nimbo::bench::run(*options)
                                          : nimbo::Status(std::unexpected(options.error())));
}
