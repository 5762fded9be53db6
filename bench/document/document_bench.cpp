// Cost of walking a typical JSON document through the default mapping,
// without the text analysis that engines run later.

#include <benchmark/benchmark.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "analysis/builtins/register_builtins.h"
#include "document/document_walk.h"
#include "mapping/index_mapping_impl.h"

namespace {

// Builds the same document on every call: short scalar strings, an integer, a boolean, a
// three-element array and a description grown by whole repetitions of one sentence until it
// reaches at least 1500 bytes, so its length is the first multiple of that sentence's length at or
// above 1500.
boost::json::value typicalDocument() {
  boost::json::object doc;
  doc["name"] = "libexample-utils";
  doc["section"] = "libs";
  doc["version"] = "2.4.1-3+deb12u1";
  doc["installed_size"] = 1832;
  doc["maintainer"] = "Example Maintainers <pkg-example@lists.example.org>";
  std::string description;
  while (description.size() < 1500) {
    description += "utility library for parsing, formatting and validating structured records; ";
  }
  doc["description"] = description;
  doc["tags"] = boost::json::array{"devel", "library", "text"};
  doc["released"] = "2023-06-10";
  doc["essential"] = false;
  return doc;
}

void BM_MapDocument(benchmark::State& state) {
  nimbo::analysis::builtins::RegisterBuiltinComponents();
  // "{}" parses as the default mapping; if parsing fails, the benchmark is skipped with the
  // parser's message.
  auto mapping = nimbo::mapping::IndexMappingImpl::Parse("{}");
  if (!mapping) {
    state.SkipWithError(mapping.error().message().c_str());
    return;
  }
  const boost::json::value data = typicalDocument();
  // The byte count is taken once, from the compact serialized JSON and outside the timed loop, so
  // throughput is per byte of that serialized form.
  const size_t bytes = boost::json::serialize(data).size();
  for (auto _ : state) {
    // A new document is made in every iteration, so fields mapped in one iteration never carry
    // over into the next.
    nimbo::document::FieldListDocument document("id");
    nimbo::document::MapDocument(**mapping, document, data);
    benchmark::DoNotOptimize(document.NumFields());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["json_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_MapDocument);

}  // namespace

BENCHMARK_MAIN();
