/*
 * Resolves the word-list name a filter's configuration gives into a shared TokenMap through the
 * registry cache. A missing name and a failed lookup each become an error naming the key or the
 * filter.
 */
#include "analysis/token/configured_token_map.h"

#include <fmt/core.h>

#include "analysis/token_map.h"
#include "registry/cache.h"
#include "registry/config_value.h"

namespace nimbo::analysis::token {

Result<std::shared_ptr<const TokenMap>> ConfiguredTokenMap(const boost::json::object& config, std::string_view key,
                                                           std::string_view filter, registry::Cache& cache) {
  auto name = registry::ConfigString(config, key);
  if (!name) return Fail(fmt::format("must specify {}", key));
  auto words = cache.Named<analysis::TokenMap>(*name);
  // Wraps the cache's own message so the error shows which filter failed to build.
  if (!words) return Fail(fmt::format("error building {}: {}", filter, words.error().message()));
  return words;
}

}  // namespace nimbo::analysis::token
