#pragma once
// "unique": keeps only the first token of each term; kept tokens keep their
// order, positions and offsets.

#include <string_view>

#include "analysis/token_filter.h"

namespace nimbo::analysis::token {

inline constexpr std::string_view kUniqueName = "unique";

class UniqueFilter final : public TokenFilter {
 public:
  TokenStream Filter(TokenStream input) const override;
};

}  // namespace nimbo::analysis::token
