// Term lookups in the description field of the packages corpus: the index
// as background merging left it, in several segments, against the same
// documents in one segment. "Count" finds the term in every segment's
// dictionary; "Postings" also walks every posting.
//
//   NIMBO_BENCH_CORPUS=packages.jsonl NIMBO_BENCH_TERMS=term.txt [NIMBO_BENCH_LIMIT=N]
//   tessel_lookup_bench --benchmark_min_time=0.5
//
// NIMBO_BENCH_TERMS holds one term per line.

#include <benchmark/benchmark.h>
#include <fmt/core.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench_index.h"
#include "nimbo/config.h"

namespace nimbo::bench {
namespace {

namespace fs = std::filesystem;

// Every lookup uses this field.
constexpr char kField[] = "description";

// Returns the fallback when the variable is unset. For the corpus and terms it is empty, and the
// failed open is reported by the code that uses it.
std::string envOr(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : fallback;
}

// Both indexes of the comparison, built once per run.
struct Indexes {
  // Declared first, so it is destroyed last, after both indexes that live in its directory are
  // gone.
  std::unique_ptr<ScratchDir> scratch;
  std::unique_ptr<IndexImpl> merged;
  std::unique_ptr<IndexImpl> single;
  std::vector<std::string> terms;
};

// The caller picks the batch size, which sets how many segments are written before merging. The
// result is returned only after merging has settled, so lookups never race with background merges.
Result<std::unique_ptr<IndexImpl>> build(const fs::path& path, size_t batchSize, uint64_t limit) {
  NIMBO_ASSIGN_OR_RETURN(auto corpus, CorpusReader::Open(envOr("NIMBO_BENCH_CORPUS", "")));
  NIMBO_ASSIGN_OR_RETURN(auto index, CreateBenchIndex(path, /*unsafeBatches=*/true));
  NIMBO_RETURN_IF_ERROR(IndexCorpus(*index, corpus, batchSize, limit));
  // The store subdirectory is passed along with the index; a wait longer than five minutes makes
  // the whole build fail.
  if (!WaitForMergingToSettle(*index, path / "store", std::chrono::seconds(3), std::chrono::minutes(5))) {
    return Fail("merging did not settle at " + path.string());
  }
  return index;
}

Result<Indexes> buildIndexes() {
  Config();
  Indexes out;
  const uint64_t limit = std::strtoull(envOr("NIMBO_BENCH_LIMIT", "0").c_str(), nullptr, 10);
  NIMBO_ASSIGN_OR_RETURN(out.scratch, ScratchDir::Create({}));
  // Batches of 1,000 give several segments for background merging to reduce.
  NIMBO_ASSIGN_OR_RETURN(out.merged, build(out.scratch->path() / "merged", 1000, limit));
  // One batch holding every document becomes one segment file.
  NIMBO_ASSIGN_OR_RETURN(out.single, build(out.scratch->path() / "single", SIZE_MAX, limit));
  std::ifstream terms(envOr("NIMBO_BENCH_TERMS", ""));
  for (std::string term; std::getline(terms, term);) {
    // Blank lines are skipped, so a trailing newline adds no empty term.
    if (!term.empty()) out.terms.push_back(term);
  }
  if (out.terms.empty()) return Fail("no terms: set NIMBO_BENCH_TERMS to a file of one term per line");
  return out;
}

Indexes& indexes() {
  // A function-local static is built once, on the first benchmark that needs it, and shared by all
  // four benchmarks.
  static Indexes built = [] {
    auto made = buildIndexes();
    if (!made) {
      std::fprintf(stderr, "%s\n", made.error().message().c_str());
      // A failed build ends the process, so no benchmark runs against a missing index.
      std::exit(1);
    }
    return std::move(*made);
  }();
  return built;
}

void termLookups(benchmark::State& state, bool single, bool walk) {
  Indexes& all = indexes();
  IndexImpl& index = single ? *all.single : *all.merged;
  auto engine = index.Advanced();
  // Both failures end up as one Result, so a single check below skips the benchmark with whichever
  // error came first.
  auto reader = engine ? (*engine)->Reader() : Result<index::IndexReaderHandle>(std::unexpected(engine.error()));
  if (!reader) return state.SkipWithError(reader.error().message().c_str());
  uint64_t postings = 0;
  // Each timed iteration looks up every term once.
  for (auto _ : state) {
    for (const auto& term : all.terms) {
      auto postingsReader = (*reader)->TermFieldReader(term, kField, true, true, false);
      if (!postingsReader) return state.SkipWithError(postingsReader.error().message().c_str());
      auto& found = **postingsReader;
      if (walk) {
        // Walking visits every posting, so this cost grows with the postings; the Count branch
        // reads a total without walking.
        for (found.SeekToFirst(); found.Valid(); found.Next()) ++postings;
      } else {
        postings += found.Count();
      }
      (void)found.Close();
    }
  }
  benchmark::DoNotOptimize(postings);
  state.SetItemsProcessed(state.iterations() * all.terms.size());
  state.counters["segments"] = static_cast<double>(EngineCounter(index, "num_root_filesegments"));
  // The average number of postings per lookup: 25,000 postings over 10 iterations of 50 terms
  // print 50. It is 0 when nothing ran.
  state.counters["postings/term"] =
      state.iterations() > 0 ? static_cast<double>(postings) / (state.iterations() * all.terms.size()) : 0.0;
}

void registerAll() {
  // Registers four benchmarks, Count and Postings each over the merged and the single index.
  for (const bool walk : {false, true}) {
    for (const bool single : {false, true}) {
      const std::string name =
          fmt::format("TermLookup/{}/{}", walk ? "Postings" : "Count", single ? "single" : "merged");
      benchmark::RegisterBenchmark(name.c_str(), termLookups, single, walk)->Unit(benchmark::kMicrosecond);
    }
  }
}

}  // namespace
}  // namespace nimbo::bench

int main(int argc, char** argv) {
  // Removes the --benchmark flags from argv before the benchmarks are registered and run.
  benchmark::Initialize(&argc, argv);
  nimbo::bench::registerAll();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
