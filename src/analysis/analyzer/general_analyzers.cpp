/*
 * Registers the fixed analyzers "keyword", "simple", "standard" and "web". Each one is built on
 * demand by resolving its tokenizer and token filter names through the cache, so components
 * overridden in the cache take effect. None has char filters, and the JSON config passed in is
 * ignored.
 */
#include "analysis/analyzer/general_analyzers.h"

#include <array>
#include <memory>
#include <string_view>
#include <vector>

#include "analysis/analyzer.h"
#include "analysis/token_filter.h"
#include "analysis/tokenizer.h"
#include "registry/cache.h"
#include "registry/components.h"

namespace nimbo::analysis::analyzer {
namespace {

struct Assembly {
  std::string_view name;
  std::string_view tokenizer;
  // Two slots fit the longest current assembly; an assembly with a third filter needs a larger
  // array.
  std::array<std::string_view, 2> tokenFilters;  // empty names are unused slots
};

constexpr Assembly kAssemblies[] = {
    {"keyword", "single", {}},
    {"simple", "letter", {"to_lower"}},
    {"standard", "unicode", {"to_lower", "stop_en"}},
    {"web", "web", {"to_lower", "stop_en"}},
};

Result<std::shared_ptr<const Analyzer>> build(const Assembly& assembly, registry::Cache& cache) {
  NIMBO_ASSIGN_OR_RETURN(auto tokenizer, cache.Named<analysis::Tokenizer>(assembly.tokenizer));
  std::vector<std::shared_ptr<const TokenFilter>> filters;
  for (std::string_view name : assembly.tokenFilters) {
    // Skips the value-initialized empty slots, so "simple" resolves only "to_lower" and "keyword"
    // resolves no filters.
    if (name.empty()) continue;
    NIMBO_ASSIGN_OR_RETURN(auto filter, cache.Named<analysis::TokenFilter>(name));
    filters.push_back(std::move(filter));
  }
  return std::make_shared<const Analyzer>(std::vector<std::shared_ptr<const CharFilter>>{}, std::move(tokenizer),
                                          std::move(filters));
}

}  // namespace

void RegisterGeneralAnalyzers() {
  for (const Assembly& assembly : kAssemblies) {
    // Capturing the entry by reference works because kAssemblies has static storage duration and
    // outlives every registered constructor.
    registry::Register<Analyzer>(std::string(assembly.name),
                                 [&assembly](const boost::json::object&, registry::Cache& cache) {
                                   return build(assembly, cache);
                                 });
  }
}

}  // namespace nimbo::analysis::analyzer
