// Latency of the searcher trees alone over the packages corpus: for each
// query class (term, two-term AND, two-term OR, two-word phrase) every
// query of the fixed set opens an engine reader, builds its searcher,
// drains it keeping the ten best hits in a small heap, and closes both.
// Prints per class the median and 99th percentile of the per-query medians
// and the hits counted, as a Markdown table.
//
//   NIMBO_BENCH_CORPUS=packages.jsonl NIMBO_BENCH_QUERIES=dir [NIMBO_BENCH_INDEX=dir] [NIMBO_BENCH_ROUNDS=n]
//   search_searcher_bench
//
// NIMBO_BENCH_INDEX keeps the built index there and reuses it on later
// runs; without it the index is built in a scratch directory.

#include <fmt/core.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "bench_index.h"
#include "nimbo/config.h"
#include "search/document_match_pool.h"
#include "search/search_context.h"
#include "search/searcher/conjunction_searcher.h"
#include "search/searcher/disjunction_searcher.h"
#include "search/searcher/phrase_searcher.h"
#include "search/searcher/term_searcher.h"

namespace nimbo::bench {
namespace {

namespace fs = std::filesystem;
using search::Searcher;
using search::SearcherOptions;

// The field that every searcher reads its terms from. The benchmark mapping indexes it with the
// standard analyser and with term vectors.
constexpr char kField[] = "description";
// This is the size of the top-hits heap. It also sets the base size of the match pool in
// searchOnce.
constexpr size_t kTop = 10;

// An unset variable gives the fallback. A variable that is set but empty gives "", not the
// fallback.
std::string envOr(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : fallback;
}

// An existing index is reused when index_meta.json is present at path. Otherwise the corpus is
// indexed in batches of 1000 with no limit, and the function waits until merging has been quiet
// for 3 s, giving up after 10 min, so that timings are not taken while segments are still
// changing.
Result<std::unique_ptr<IndexImpl>> openOrBuild(const fs::path& path) {
  if (fs::exists(path / "index_meta.json")) return IndexImpl::Open(path.string(), {});
  NIMBO_ASSIGN_OR_RETURN(auto corpus, CorpusReader::Open(envOr("NIMBO_BENCH_CORPUS", "")));
  NIMBO_ASSIGN_OR_RETURN(auto index, CreateBenchIndex(path, /*unsafeBatches=*/true));
  NIMBO_RETURN_IF_ERROR(IndexCorpus(*index, corpus, 1000, 0));
  if (!WaitForMergingToSettle(*index, path / "store", std::chrono::seconds(3), std::chrono::minutes(10))) {
    return Fail("merging did not settle at " + path.string());
  }
  return index;
}

// Each line is one query, split into words on whitespace, and blank lines are dropped. A file that
// cannot be opened reads as no lines, so the set comes back empty and run reports it.
std::vector<std::vector<std::string>> readQueries(const fs::path& file) {
  std::vector<std::vector<std::string>> queries;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::vector<std::string> query;
    for (std::string w; words >> w;) query.push_back(w);
    if (!query.empty()) queries.push_back(std::move(query));
  }
  return queries;
}

using Build = std::function<Result<std::unique_ptr<Searcher>>(index::IndexReader&, const std::vector<std::string>&)>;

// Builds one term searcher per word, in the query's order. It returns the first failure and drops
// any searchers already built.
Result<search::SearcherList> terms(index::IndexReader& reader, const std::vector<std::string>& words) {
  search::SearcherList list;
  for (const auto& w : words) {
    NIMBO_ASSIGN_OR_RETURN(auto searcher, search::NewTermSearcher(reader, w, kField, 1, {}));
    list.push_back(std::move(searcher));
  }
  return list;
}

// One search: the hits counted.
Result<uint64_t> searchOnce(index::Index& engine, const Build& build, const std::vector<std::string>& query) {
  NIMBO_ASSIGN_OR_RETURN(auto reader, engine.Reader());
  NIMBO_ASSIGN_OR_RETURN(auto searcher, build(*reader, query));
  // The pool holds kTop matches for the heap, plus one for the hit just returned, plus the number
  // the searcher reports it needs. For example, a searcher needing 3 gives a pool of 14.
  search::DocumentMatchPool pool(kTop + 1 + static_cast<size_t>(searcher->DocumentMatchPoolSize()), 0);
  search::SearchContext ctx{&pool, nullptr, reader.get()};
  // The ten best, worst first.
  std::vector<search::DocumentMatch*> top;
  // With std's max-heap functions this comparator turns top into a min-heap on score, so
  // top.front() is the lowest-scoring match kept.
  const auto worse = [](const search::DocumentMatch* a, const search::DocumentMatch* b) { return a->Score > b->Score; };
  uint64_t total = 0;
  for (;;) {
    NIMBO_ASSIGN_OR_RETURN(search::DocumentMatch * hit, searcher->Next(ctx));
    if (hit == nullptr) break;
    ++total;
    if (top.size() < kTop) {
      top.push_back(hit);
      std::push_heap(top.begin(), top.end(), worse);
    } else if (hit->Score > top.front()->Score) {
      // pop_heap moves the worst match to the back, where it is returned to the pool and its slot
      // reused for the new hit.
      std::pop_heap(top.begin(), top.end(), worse);
      pool.Put(top.back());
      top.back() = hit;
      std::push_heap(top.begin(), top.end(), worse);
    } else {
      // A hit that is not kept goes back to the pool at once, so the pool never holds more than
      // the heap plus one in-flight match.
      pool.Put(hit);
    }
  }
  // The searcher is closed before the reader it was built on.
  NIMBO_RETURN_IF_ERROR(searcher->Close());
  NIMBO_RETURN_IF_ERROR(reader.Close());
  return total;
}

// Nearest rank: index floor(p·n), clamped to the last element. With 7 rounds, p=0.5 picks index 3,
// the middle. With 50 medians, p=0.99 picks index 49, the maximum.
double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const size_t i = std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())));
  return values[i];
}

Status run() {
  Config();
  std::unique_ptr<ScratchDir> scratch;
  fs::path path = envOr("NIMBO_BENCH_INDEX", "");
  if (path.empty()) {
    NIMBO_ASSIGN_OR_RETURN(scratch, ScratchDir::Create({}));
    path = scratch->path() / "index";
  }
  NIMBO_ASSIGN_OR_RETURN(auto index, openOrBuild(path));
  NIMBO_ASSIGN_OR_RETURN(index::Index * engine, index->Advanced());
  const fs::path queries = envOr("NIMBO_BENCH_QUERIES", "");
  // A non-numeric value makes atoi return 0, which is raised to 1 round.
  const int rounds = std::max(1, std::atoi(envOr("NIMBO_BENCH_ROUNDS", "7").c_str()));

  // "term" uses only the query's first word. "and" and "or" combine one term searcher per word.
  // "phrase" passes all the words in order.
  const std::pair<const char*, Build> classes[] = {
      {"term", [](index::IndexReader& r, const auto& q) { return search::NewTermSearcher(r, q[0], kField, 1, {}); }},
      {"and",
       [](index::IndexReader& r, const auto& q) -> Result<std::unique_ptr<Searcher>> {
         NIMBO_ASSIGN_OR_RETURN(auto children, terms(r, q));
         return search::NewConjunctionSearcher(r, std::move(children), {});
       }},
      {"or",
       [](index::IndexReader& r, const auto& q) -> Result<std::unique_ptr<Searcher>> {
         NIMBO_ASSIGN_OR_RETURN(auto children, terms(r, q));
         return search::NewDisjunctionSearcher(r, std::move(children), 0, {});
       }},
      {"phrase", [](index::IndexReader& r, const auto& q) { return search::NewPhraseSearcher(r, q, kField, {}); }},
  };
  fmt::print("| class | queries | median ms | p99 ms | hits |\n|---|---|---|---|---|\n");
  for (const auto& [name, build] : classes) {
    // Each class reads <queries>/<class>.txt.
    const auto set = readQueries(queries / (std::string(name) + ".txt"));
    if (set.empty()) return Fail(fmt::format("no queries in {}/{}.txt", queries.string(), name));
    std::vector<double> medians;
    uint64_t hits = 0;
    for (const auto& query : set) {
      std::vector<double> times;
      for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        // A timed round covers opening the reader, building the searcher, draining it and closing
        // both.
        NIMBO_ASSIGN_OR_RETURN(const uint64_t total, searchOnce(*engine, build, query));
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        // Only the first round's count is added, so hits is summed per query, not per round.
        if (round == 0) hits += total;
      }
      // The query's time is the median of its rounds. The printed row then takes the median and
      // p99 over these per-query medians.
      medians.push_back(percentile(times, 0.5));
    }
    fmt::print("| {} | {} | {:.3f} | {:.3f} | {} |\n", name, set.size(), percentile(medians, 0.5),
               percentile(medians, 0.99), hits);
  }
  // scratch is declared before index, so the index is closed and destroyed before the scratch
  // directory holding it is removed.
  return index->Close();
}

}  // namespace
}  // namespace nimbo::bench

// Exits with 0, or with 1 after the error message is printed.
int main() { return nimbo::bench::ExitStatus(nimbo::bench::run()); }
