/*
 * Drops tokens whose term is in a WordSet built from the token map named by "stop_token_map",
 * resolved through the build's cache. The remaining tokens keep their positions.
 */
#include "analysis/token/stop_tokens_filter.h"

#include <algorithm>

#include "analysis/token/configured_token_map.h"

namespace nimbo::analysis::token {

TokenStream StopTokensFilter::Filter(TokenStream input) const {
  std::erase_if(input, [this](const Token& token) { return stopWords_.Contains(token.Term); });
  return input;
}

Result<std::shared_ptr<const TokenFilter>> NewStopTokensFilter(const boost::json::object& config,
                                                               registry::Cache& cache) {
  // A failed lookup returns its error from the factory.
  NIMBO_ASSIGN_OR_RETURN(auto words, ConfiguredTokenMap(config, "stop_token_map", "stop words filter", cache));
  return std::make_shared<StopTokensFilter>(*words);
}

}  // namespace nimbo::analysis::token
