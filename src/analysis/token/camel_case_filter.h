#pragma once
// "camelCase": splits each term where the kind of character changes: runs of
// lower-case letters, runs of upper-case letters (an upper-case letter
// followed by a lower-case one starts a new part, so HTTPServer gives HTTP
// and Server), an upper-case letter with the lower-case run after it, runs
// of numbers and runs of anything else. Parts are numbered from 1 across the
// whole output. Parts are byte ranges of the term; an invalid byte counts as
// an "other" character and is kept.

#include <string_view>

#include "analysis/token_filter.h"

namespace nimbo::analysis::token {

inline constexpr std::string_view kCamelCaseName = "camelCase";

class CamelCaseFilter final : public TokenFilter {
 public:
  TokenStream Filter(TokenStream input) const override;
};

}  // namespace nimbo::analysis::token
