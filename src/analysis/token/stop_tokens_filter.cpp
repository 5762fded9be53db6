#include "analysis/token/stop_tokens_filter.h"

#include <fmt/core.h>

#include <algorithm>

#include "registry/cache.h"
#include "registry/config_value.h"

namespace nimbo::analysis::token {

TokenStream StopTokensFilter::Filter(TokenStream input) const {
  std::erase_if(input, [this](const Token& token) { return stopWords_.Contains(token.Term); });
  return input;
}

Result<std::shared_ptr<const TokenFilter>> NewStopTokensFilter(const boost::json::object& config,
                                                               registry::Cache& cache) {
  auto name = registry::ConfigString(config, "stop_token_map");
  if (!name) return Fail("must specify stop_token_map");
  auto words = cache.TokenMapNamed(*name);
  if (!words) return Fail(fmt::format("error building stop words filter: {}", words.error().message()));
  return std::make_shared<StopTokensFilter>(**words);
}

}  // namespace nimbo::analysis::token
