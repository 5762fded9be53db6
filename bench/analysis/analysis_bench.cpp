// Throughput of the "unicode" tokenizer and the "standard" analyzer over
// English prose of more than 10 MB: the installed licence texts
// (/usr/share/common-licenses), repeated. Bytes per second is the figure.
//
// Each runs over the whole corpus in one call (argument 0), whose stream of
// some 1.7 million tokens (over 100 MB of records) is where the memory of
// the stream costs the most, and over field-sized pieces of 4 KB
// (argument 4096), which is how text usually arrives.
//
//   analysis_bench --benchmark_min_time=1

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/analyzer.h"
#include "analysis/builtins/register_builtins.h"
#include "analysis/tokenizer.h"
#include "registry/cache.h"

namespace nimbo::analysis {
namespace {

constexpr size_t kCorpusBytes = 10 << 20;

const std::string& corpus() {
  static const std::string text = [] {
    std::string prose;
    for (const char* name : {"GPL-3", "GFDL-1.3", "LGPL-2.1", "MPL-2.0", "Apache-2.0", "Artistic"}) {
      std::ifstream in(std::filesystem::path("/usr/share/common-licenses") / name);
      std::stringstream ss;
      ss << in.rdbuf();
      prose += ss.str();
    }
    if (prose.empty()) prose = "The quick brown fox jumps over the lazy dog. ";
    std::string out;
    out.reserve(kCorpusBytes + prose.size());
    while (out.size() < kCorpusBytes) out += prose;
    return out;
  }();
  return text;
}

// The corpus cut into pieces of about `size` bytes at line ends, the way
// it reaches an analyzer as document fields.
std::vector<std::string_view> pieces(size_t size) {
  const std::string& text = corpus();
  std::vector<std::string_view> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = std::min(text.size(), start + size);
    size_t newline = text.find('\n', end);
    end = newline == std::string::npos ? text.size() : newline + 1;
    out.push_back(std::string_view(text).substr(start, end - start));
    start = end;
  }
  return out;
}

// state.range(0): 0 for the whole corpus in one call, else the piece size.
template <typename Run>
void runOverCorpus(benchmark::State& state, Run&& run) {
  const std::string& text = corpus();
  const std::vector<std::string_view> parts =
      state.range(0) == 0 ? std::vector<std::string_view>{text} : pieces(static_cast<size_t>(state.range(0)));
  size_t tokens = 0;
  for (auto _ : state) {
    tokens = 0;
    for (std::string_view part : parts) {
      TokenStream stream = run(part);
      tokens += stream.size();
      benchmark::DoNotOptimize(stream.data());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["tokens"] = static_cast<double>(tokens);
}

void BM_UnicodeTokenizer(benchmark::State& state) {
  builtins::RegisterBuiltinComponents();
  registry::Cache cache;
  auto tokenizer = cache.Named<analysis::Tokenizer>("unicode");
  if (!tokenizer) {
    state.SkipWithError(tokenizer.error().message().c_str());
    return;
  }
  runOverCorpus(state, [&](std::string_view part) { return (*tokenizer)->Tokenize(part); });
}
BENCHMARK(BM_UnicodeTokenizer)->ArgName("piece")->Arg(0)->Arg(4096)->Unit(benchmark::kMillisecond);

// The "web" tokenizer: the exception patterns searched by RE2 before the
// unicode tokenizer sees the text between matches.
void BM_WebTokenizer(benchmark::State& state) {
  builtins::RegisterBuiltinComponents();
  registry::Cache cache;
  auto tokenizer = cache.Named<analysis::Tokenizer>("web");
  if (!tokenizer) {
    state.SkipWithError(tokenizer.error().message().c_str());
    return;
  }
  runOverCorpus(state, [&](std::string_view part) { return (*tokenizer)->Tokenize(part); });
}
BENCHMARK(BM_WebTokenizer)->ArgName("piece")->Arg(0)->Arg(4096)->Unit(benchmark::kMillisecond);

void BM_StandardAnalyzer(benchmark::State& state) {
  builtins::RegisterBuiltinComponents();
  registry::Cache cache;
  auto analyzer = cache.Named<analysis::Analyzer>("standard");
  if (!analyzer) {
    state.SkipWithError(analyzer.error().message().c_str());
    return;
  }
  runOverCorpus(state, [&](std::string_view part) { return (*analyzer)->Analyze(part); });
}
BENCHMARK(BM_StandardAnalyzer)->ArgName("piece")->Arg(0)->Arg(4096)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nimbo::analysis

BENCHMARK_MAIN();
