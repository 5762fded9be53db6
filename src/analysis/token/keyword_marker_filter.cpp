/*
 * Marks tokens as keywords by exact lookup of each term in a WordSet built from the configured
 * TokenMap. Terms, order and positions are left untouched.
 */
#include "analysis/token/keyword_marker_filter.h"

#include "analysis/token/configured_token_map.h"

namespace nimbo::analysis::token {

TokenStream KeywordMarkerFilter::Filter(TokenStream input) const {
  for (Token& token : input) {
    // The flag is only ever set, so a token marked earlier stays marked.
    if (keywords_.Contains(token.Term)) token.KeyWord = true;
  }
  return input;
}

Result<std::shared_ptr<const TokenFilter>> NewKeywordMarkerFilter(const boost::json::object& config,
                                                                  registry::Cache& cache) {
  // An unresolvable list fails the filter's construction, not its use.
  NIMBO_ASSIGN_OR_RETURN(auto keywords,
                         ConfiguredTokenMap(config, "keywords_token_map", "keyword marker filter", cache));
  return std::make_shared<KeywordMarkerFilter>(*keywords);
}

}  // namespace nimbo::analysis::token
