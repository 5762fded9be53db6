// Speed of building and reading term dictionaries, and of automaton walks
// over them. Run: weft_bench --benchmark_min_time=0.01

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "weft/builder.h"
#include "weft/fst.h"
#include "weft/fst_iterator.h"
#include "weft/levenshtein/levenshtein_automaton_builder.h"
#include "weft/regexp/regexp.h"

namespace nimbo::weft {
namespace {

// Sorted, distinct English-like terms made of common syllables.
const std::vector<std::string>& Terms(size_t n) {
  // Built once on the first call, from a fixed seed so every run sees the same terms: about 1.1
  // million syllable strings, sorted, with duplicates removed, then cut to at most a million.
  static std::vector<std::string> terms = [] {
    static const char* kSyllables[] = {"a",   "an",  "ar", "be", "ca", "con", "de", "di",  "e",   "en", "er",
                                       "es",  "ex",  "fi", "ge", "in", "ing", "is", "la",  "le",  "li", "ma",
                                       "me",  "mi",  "mo", "na", "ne", "no",  "o",  "on",  "or",  "pa", "pe",
                                       "per", "pro", "ra", "re", "ri", "ro",  "sa", "se",  "si",  "so", "sta",
                                       "ta",  "te",  "ti", "to", "tion", "tr", "u", "un",  "ver", "y"};
    std::mt19937_64 rng(1);
    std::vector<std::string> out;
    out.reserve(1'100'000);
    while (out.size() < 1'100'000) {
      std::string t;
      // Each term gets 1 to 5 syllables, because rng() % 5 gives 0 to 4 and 1 is added.
      for (int n = 1 + static_cast<int>(rng() % 5); n > 0; --n) t += kSyllables[rng() % std::size(kSyllables)];
      // About one term in four gets a number from 0 to 99 appended: "pro" + "ti" with 42 gives
      // "proti42".
      if (rng() % 4 == 0) t += std::to_string(rng() % 100);
      out.push_back(std::move(t));
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    // Removing duplicates can leave fewer than 1.1 million terms; if more than a million remain,
    // only the first million in sorted order are kept.
    out.resize(std::min<size_t>(out.size(), 1'000'000));
    return out;
  }();
  static std::vector<std::string> prefix;
  // An n at or above the full count, as SIZE_MAX in Dictionary, returns the whole list without a
  // copy.
  if (n >= terms.size()) return terms;
  // A smaller n copies the first n sorted terms into one static vector shared by all calls, so
  // each call replaces what an earlier returned reference shows.
  prefix.assign(terms.begin(), terms.begin() + static_cast<long>(n));
  return prefix;
}

// Bytes allocated from the heap, large (mapped) blocks included.
size_t HeapBytes() {
  // Sums glibc's bytes in use on the main heap (uordblks) and in mmap'd blocks (hblkhd), so large
  // single allocations are counted too.
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// Counts bytes and throws them away, so that only the builder's own memory
// shows.
class NullWriter final : public ByteSink {
 public:
  // Reports the whole span as written, so the builder never sees a short write.
  Result<size_t> Write(std::span<const uint8_t> bytes) override {
    written += bytes.size();
    return bytes.size();
  }
  size_t written = 0;
};

const std::vector<uint8_t>& Dictionary() {
  // Built once per process: inserts every term in sorted order with value index × 37 (first term
  // 0, second 37, third 74), discarding the Insert and Close results.
  static const std::vector<uint8_t> bytes = [] {
    std::vector<uint8_t> out;
    VectorSink w(&out);
    auto b = *Builder::New(&w);
    uint64_t v = 0;
    for (const std::string& t : Terms(SIZE_MAX)) (void)b->Insert(t, v++ * 37);
    (void)b->Close();
    return out;
  }();
  return bytes;
}

// heap is sampled after the last Insert but before Close, giving the builder's live memory with
// all terms added; both counters keep the last iteration's values.
void BM_Build(benchmark::State& state) {
  const auto& terms = Terms(static_cast<size_t>(state.range(0)));
  size_t out_bytes = 0;
  size_t heap = 0;
  for (auto _ : state) {
    NullWriter w;
    const size_t before = HeapBytes();
    auto b = *Builder::New(&w);
    uint64_t v = 0;
    for (const std::string& t : terms) (void)b->Insert(t, v++);
    heap = HeapBytes() - before;
    (void)b->Close();
    out_bytes = w.written;
  }
  // Items are iterations × terms, so the reported rate is terms inserted per second.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * terms.size()));
  state.counters["fst_bytes"] = static_cast<double>(out_bytes);
  state.counters["builder_heap_bytes"] = static_cast<double>(heap);
}
BENCHMARK(BM_Build)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// Present keys probed in three orders: random over the whole dictionary
// (memory-bound: each level is a likely cache miss), ascending (as a merge
// or a sorted batch probes), and a hot set that stays in cache (decoding
// cost alone).
void BM_GetPresent(benchmark::State& state) {
  auto fst = *FST::Load(Dictionary());
  const auto& terms = Terms(SIZE_MAX);
  std::vector<std::string> probes;
  std::mt19937_64 rng(2);
  const int mode = static_cast<int>(state.range(0));
  // Both probe counts are powers of two, as the index mask in the loop requires.
  const size_t count = mode == 2 ? 64 : 4096;
  for (size_t i = 0; i < count; ++i) {
    // Ascending takes every (size / 4096)-th term, e.g. every 244th of 1,000,000: terms[0],
    // terms[244], …; random draws with seed 2 and may repeat terms.
    probes.push_back(mode == 1 ? terms[i * (terms.size() / count)] : terms[rng() % terms.size()]);
  }
  Reader reader = fst.GetReader();
  size_t i = 0;
  for (auto _ : state) {
    // The mask cycles through the probes: with 64, iteration 65 probes probes[0] again.
    auto v = reader.Get(probes[i++ & (count - 1)]);  // count is a power of two
    benchmark::DoNotOptimize(v);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.SetLabel(mode == 0 ? "random" : mode == 1 ? "ascending" : "hot");
}
BENCHMARK(BM_GetPresent)->Arg(0)->Arg(1)->Arg(2);

void BM_IterateAll(benchmark::State& state) {
  auto fst = *FST::Load(Dictionary());
  size_t n = 0;
  for (auto _ : state) {
    auto it = fst.Iterator("", "");
    n = 0;
    // n keeps the last pass's count, so items per second means keys visited per second.
    for (it.SeekToFirst(); it.Valid(); it.Next()) ++n;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}
BENCHMARK(BM_IterateAll)->Unit(benchmark::kMillisecond);

// Shared by the automaton benchmarks: each iteration walks every key the automaton accepts, and
// the counter reports the last walk's match count.
void Walk(benchmark::State& state, const FST& fst, const Automaton& aut) {
  size_t matches = 0;
  for (auto _ : state) {
    matches = 0;
    auto it = fst.Search(aut, "", "");
    for (it.SeekToFirst(); it.Valid(); it.Next()) ++matches;
  }
  state.counters["matches"] = static_cast<double>(matches);
}

void BM_FuzzyWalk(benchmark::State& state) {
  const uint8_t d = static_cast<uint8_t>(state.range(0));
  auto builder = *levenshtein::LevenshteinAutomatonBuilder::New(d, true);
  auto fst = *FST::Load(Dictionary());
  // The DFA is built once, outside the timed loop, so only the walk is measured; BM_FuzzyBuildDfa
  // times its construction alone.
  auto dfa = *builder.BuildDfa("prorelation", d);
  Walk(state, fst, dfa);
}
BENCHMARK(BM_FuzzyWalk)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_FuzzyBuildDfa(benchmark::State& state) {
  const uint8_t d = static_cast<uint8_t>(state.range(0));
  auto builder = *levenshtein::LevenshteinAutomatonBuilder::New(d, true);
  for (auto _ : state) {
    // One builder is reused across iterations, so only DFA construction for the fixed query is
    // timed.
    auto dfa = builder.BuildDfa("prorelation", d);
    benchmark::DoNotOptimize(dfa);
  }
}
BENCHMARK(BM_FuzzyBuildDfa)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_ParametricBuild(benchmark::State& state) {
  for (auto _ : state) {
    // Times creating the builder itself, the step the other fuzzy benchmarks leave out of their
    // timed loops.
    auto b = levenshtein::LevenshteinAutomatonBuilder::New(static_cast<uint8_t>(state.range(0)), true);
    benchmark::DoNotOptimize(b);
  }
}
BENCHMARK(BM_ParametricBuild)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_RegexpWalk(benchmark::State& state) {
  auto fst = *FST::Load(Dictionary());
  // "pro" and "tion" are syllables of the generator, and [0-9]? can cover its one-digit suffixes.
  auto re = *regexp::Regexp::New("pro.*tion[0-9]?");
  Walk(state, fst, re);
}
BENCHMARK(BM_RegexpWalk)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nimbo::weft

// Supplies main, which parses flags such as --benchmark_min_time and runs every registered
// benchmark.
BENCHMARK_MAIN();
