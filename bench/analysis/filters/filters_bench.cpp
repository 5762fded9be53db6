// Throughput of the hot token filters and of the "en" analyzer. Filters run
// over the tokens of English prose (the installed licence texts) in streams
// of 512 tokens, the size of a long field; "Copy" is the cost of copying a
// stream, included in every filter figure.
//
//   analysis_filters_bench --benchmark_min_time=1

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "analysis/analyzer.h"
#include "analysis/builtins/register_builtins.h"
#include "analysis/token_filter.h"
#include "registry/cache.h"

namespace nimbo::analysis {
namespace {

constexpr size_t kStreamTokens = 512;

const std::string& prose() {
  static const std::string text = [] {
    std::string all;
    for (const char* name : {"GPL-3", "Apache-2.0", "MPL-2.0"}) {
      std::ifstream in(std::filesystem::path("/usr/share/common-licenses") / name);
      std::stringstream ss;
      ss << in.rdbuf();
      all += ss.str();
    }
    if (all.empty()) all = "The Quick brown foxes were Jumping over the lazy dogs' kennels. ";
    return all;
  }();
  return text;
}

// Streams of words cut at white space and punctuation, keeping case, so that
// every filter sees the same input whatever tokenizer is registered.
const std::vector<TokenStream>& streams() {
  static const std::vector<TokenStream> all = [] {
    std::vector<TokenStream> out(1);
    const std::string& text = prose();
    size_t i = 0;
    while (i < text.size()) {
      while (i < text.size() && !std::isalnum(static_cast<unsigned char>(text[i])) && text[i] != '\'') ++i;
      const size_t start = i;
      while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '\'')) ++i;
      if (i == start) continue;
      if (out.back().size() == kStreamTokens) out.emplace_back();
      out.back().push_back(Token{.Start = static_cast<int64_t>(start),
                                 .End = static_cast<int64_t>(i),
                                 .Term = text.substr(start, i - start),
                                 .Position = static_cast<int64_t>(out.back().size() + 1)});
    }
    return out;
  }();
  return all;
}

void runFilter(benchmark::State& state, const TokenFilter* filter) {
  const std::vector<TokenStream>& input = streams();
  size_t bytes = 0, tokens = 0, next = 0;
  for (auto _ : state) {
    TokenStream stream = input[next];
    if (filter != nullptr) stream = filter->Filter(std::move(stream));
    benchmark::DoNotOptimize(stream.data());
    tokens += input[next].size();
    for (const Token& token : input[next]) bytes += token.Term.size();
    next = (next + 1) % input.size();
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.SetItemsProcessed(static_cast<int64_t>(tokens));
}

void BM_Copy(benchmark::State& state) { runFilter(state, nullptr); }
BENCHMARK(BM_Copy);

void BM_Filter(benchmark::State& state, const char* name) {
  builtins::RegisterBuiltinComponents();
  registry::Cache cache;
  auto filter = cache.Named<analysis::TokenFilter>(name);
  if (!filter) {
    state.SkipWithError(filter.error().message().c_str());
    return;
  }
  runFilter(state, filter->get());
}
BENCHMARK_CAPTURE(BM_Filter, to_lower, "to_lower");
BENCHMARK_CAPTURE(BM_Filter, stop_en, "stop_en");
BENCHMARK_CAPTURE(BM_Filter, possessive_en, "possessive_en");
BENCHMARK_CAPTURE(BM_Filter, stemmer_porter, "stemmer_porter");
BENCHMARK_CAPTURE(BM_Filter, stemmer_en_snowball, "stemmer_en_snowball");
BENCHMARK_CAPTURE(BM_Filter, stemmer_de_light, "stemmer_de_light");
BENCHMARK_CAPTURE(BM_Filter, normalize_de, "normalize_de");
BENCHMARK_CAPTURE(BM_Filter, elision_fr, "elision_fr");
BENCHMARK_CAPTURE(BM_Filter, unique, "unique");
BENCHMARK_CAPTURE(BM_Filter, cjk_width, "cjk_width");

// The whole "en" analyzer (tokenizer included) over the prose.
void BM_EnglishAnalyzer(benchmark::State& state) {
  builtins::RegisterBuiltinComponents();
  registry::Cache cache;
  auto analyzer = cache.Named<analysis::Analyzer>("en");
  if (!analyzer) {
    state.SkipWithError(analyzer.error().message().c_str());
    return;
  }
  const std::string& text = prose();
  for (auto _ : state) benchmark::DoNotOptimize((*analyzer)->Analyze(text).size());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_EnglishAnalyzer);

}  // namespace
}  // namespace nimbo::analysis

BENCHMARK_MAIN();
