#pragma once
// "keyword_marker": sets KeyWord on every token whose term is in the list
// named by "keywords_token_map" (required), resolved when the filter is
// built.

#include <memory>
#include <string_view>

#include "analysis/token/word_set.h"
#include "analysis/token_filter.h"
#include "analysis/token_map.h"
#include "registry/component_kind.h"

namespace nimbo::analysis::token {

inline constexpr std::string_view kKeywordMarkerName = "keyword_marker";

class KeywordMarkerFilter final : public TokenFilter {
 public:
  explicit KeywordMarkerFilter(const TokenMap& keywords) : keywords_(keywords) {}
  TokenStream Filter(TokenStream input) const override;

 private:
  WordSet keywords_;
};

Result<std::shared_ptr<const TokenFilter>> NewKeywordMarkerFilter(const boost::json::object& config,
                                                                  registry::Cache& cache);

}  // namespace nimbo::analysis::token
