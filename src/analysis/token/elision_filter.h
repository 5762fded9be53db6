#pragma once
// "elision": removes a leading article and its apostrophe (U+0027 or
// U+2019), such as the l' of l'avion, when the bytes before the apostrophe
// are exactly a word of the list named by "articles_token_map" (required).
// Matching is case-sensitive. Bytes are only cut, never rewritten.

#include <memory>
#include <string_view>

#include "analysis/token/word_set.h"
#include "analysis/token_filter.h"
#include "analysis/token_map.h"
#include "registry/component_kind.h"

namespace nimbo::analysis::token {

inline constexpr std::string_view kElisionName = "elision";

class ElisionFilter final : public TokenFilter {
 public:
  explicit ElisionFilter(const TokenMap& articles) : articles_(articles) {}
  TokenStream Filter(TokenStream input) const override;

 private:
  WordSet articles_;
};

Result<std::shared_ptr<const TokenFilter>> NewElisionFilter(const boost::json::object& config,
                                                            registry::Cache& cache);

}  // namespace nimbo::analysis::token
