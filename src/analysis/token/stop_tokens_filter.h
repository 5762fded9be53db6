#pragma once
// "stop_tokens": drops every token whose term is, byte for byte, in a word
// list. Positions of the remaining tokens are kept, leaving gaps.
// Configuration: "stop_token_map" (required), the name of a token map
// resolved through the cache when the filter is built.

#include <memory>
#include <string_view>

#include "analysis/token/word_set.h"
#include "analysis/token_filter.h"
#include "analysis/token_map.h"
#include "registry/component_kind.h"

namespace nimbo::analysis::token {

inline constexpr std::string_view kStopTokensName = "stop_tokens";

class StopTokensFilter final : public TokenFilter {
 public:
  explicit StopTokensFilter(const TokenMap& stopWords) : stopWords_(stopWords) {}
  TokenStream Filter(TokenStream input) const override;

 private:
  WordSet stopWords_;
};

Result<std::shared_ptr<const TokenFilter>> NewStopTokensFilter(const boost::json::object& config,
                                                               registry::Cache& cache);

}  // namespace nimbo::analysis::token
