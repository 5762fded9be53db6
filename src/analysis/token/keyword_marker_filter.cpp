#include "analysis/token/keyword_marker_filter.h"

#include <fmt/core.h>

#include "registry/cache.h"
#include "registry/config_value.h"

namespace nimbo::analysis::token {

TokenStream KeywordMarkerFilter::Filter(TokenStream input) const {
  for (Token& token : input) {
    if (keywords_.Contains(token.Term)) token.KeyWord = true;
  }
  return input;
}

Result<std::shared_ptr<const TokenFilter>> NewKeywordMarkerFilter(const boost::json::object& config,
                                                                  registry::Cache& cache) {
  auto name = registry::ConfigString(config, "keywords_token_map");
  if (!name) return Fail("must specify keywords_token_map");
  auto keywords = cache.TokenMapNamed(*name);
  if (!keywords) return Fail(fmt::format("error building keyword marker filter: {}", keywords.error().message()));
  return std::make_shared<KeywordMarkerFilter>(**keywords);
}

}  // namespace nimbo::analysis::token
