// Cost per hit of top-N collection, apart from real searchers: the tests'
// fixed-list searcher drained by the collector with a score sort (the
// common case) and with a sort on a doc-value field.

#include <benchmark/benchmark.h>
#include <fmt/core.h>

#include <string>
#include <vector>

#include "../../tests/search/collector/fake_search.h"
#include "search/collector/top_n_collector.h"
#include "search/sort_parse.h"

namespace nimbo::search {
namespace {

// Scattered scores; a short doc value per hit for the field sort.
std::vector<double> scores(size_t count) {
  std::vector<double> out(count);
  for (size_t n = 0; n < count; ++n) out[n] = static_cast<double>((n * 7919) % 10007) / 100;
  return out;
}

testing::DocValues values(size_t count) {
  testing::DocValues out;
  for (size_t n = 0; n < count; ++n) out[testing::InternalID(n)].emplace_back("f", fmt::format("{:04d}", n % 7919));
  return out;
}

void collect(benchmark::State& state, const std::vector<std::string>& sort) {
  const auto count = static_cast<size_t>(state.range(0));
  testing::FakeSearcher searcher(scores(count), 1);
  testing::FakeReader reader(values(count));
  const int size = static_cast<int>(state.range(1));
  for (auto _ : state) {
    searcher.Rewind();
    auto collector = NewTopNCollector(size, 0, ParseSortOrderStrings(sort));
    const Status status = collector->Collect(CallContext{}, searcher, reader);
    if (!status) state.SkipWithError(status.error().message().c_str());
    benchmark::DoNotOptimize(collector->Results().data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_CollectByScore(benchmark::State& state) { collect(state, {"-_score"}); }
void BM_CollectByField(benchmark::State& state) { collect(state, {"f", "-_score"}); }

BENCHMARK(BM_CollectByScore)->Args({100000, 10})->Args({100000, 100})->Args({100000, 2000});
BENCHMARK(BM_CollectByField)->Args({100000, 10})->Args({100000, 100});

}  // namespace
}  // namespace nimbo::search

BENCHMARK_MAIN();
