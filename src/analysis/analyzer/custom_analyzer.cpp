/*
 * Builds an analyzer of type "custom" from a JSON config by resolving component names through the
 * registry cache. The char filter list is resolved first, then the tokenizer, then the token
 * filter list. The first failure is returned as it is. resolveList handles both optional lists,
 * and newCustomAnalyzer is registered under kCustomName.
 */
#include "analysis/analyzer/custom_analyzer.h"

#include <memory>
#include <string>
#include <vector>

#include "analysis/analyzer.h"
#include "analysis/tokenizer.h"
#include "registry/cache.h"
#include "registry/components.h"

namespace nimbo::analysis::analyzer {
namespace {

// Resolves the names listed under `key`, if the key is present.
template <typename T>
Result<std::vector<std::shared_ptr<const T>>> resolveList(const boost::json::object& config, std::string_view key,
                                                          std::string_view noun, registry::Cache& cache) {
  std::vector<std::shared_ptr<const T>> components;
  auto it = config.find(key);
  // A missing key gives an empty list rather than an error. An empty array gives an empty list
  // too, but any value that is not an array fails.
  if (it == config.end()) return components;
  if (!it->value().is_array()) return Fail("unsupported type for " + std::string(key) + ", must be slice");
  const boost::json::array& names = it->value().get_array();
  components.reserve(names.size());
  for (const boost::json::value& name : names) {
    // Stops at the first element that is not a string; components already resolved are dropped
    // along with the vector.
    if (!name.is_string()) return Fail(std::string(noun) + " name must be a string");
    // A name the cache cannot resolve ends resolveList with that error, so later names are never
    // looked up.
    NIMBO_ASSIGN_OR_RETURN(auto component, cache.Named<T>(std::string_view(name.get_string())));
    components.push_back(std::move(component));
  }
  return components;
}

Result<std::shared_ptr<const Analyzer>> newCustomAnalyzer(const boost::json::object& config,
                                                          registry::Cache& cache) {
  NIMBO_ASSIGN_OR_RETURN(auto charFilters, resolveList<CharFilter>(config, "char_filters", "char filter", cache));

  auto tokenizerName = config.find("tokenizer");
  if (tokenizerName == config.end()) return Fail("must specify tokenizer");
  if (!tokenizerName->value().is_string()) return Fail("must specify tokenizer as string");
  // Because the sections resolve in this order, an error in the char filter list is reported even
  // when the tokenizer is also missing or wrong.
  NIMBO_ASSIGN_OR_RETURN(auto tokenizer, cache.Named<analysis::Tokenizer>(std::string_view(tokenizerName->value().get_string())));

  NIMBO_ASSIGN_OR_RETURN(auto tokenFilters, resolveList<TokenFilter>(config, "token_filters", "token filter", cache));

  return std::make_shared<Analyzer>(std::move(charFilters), std::move(tokenizer), std::move(tokenFilters));
}

}  // namespace

void RegisterCustomAnalyzer() { registry::Register<Analyzer>(std::string(kCustomName), newCustomAnalyzer); }

}  // namespace nimbo::analysis::analyzer
