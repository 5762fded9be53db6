/*
 * Drops tokens whose code-point count falls outside the configured bounds. erase_if removes them
 * in place, so surviving tokens keep their order and positions.
 */
#include "analysis/token/length_filter.h"

#include "analysis/token/config_int.h"
#include "analysis/token/term_runes.h"

namespace nimbo::analysis::token {

TokenStream LengthFilter::Filter(TokenStream input) const {
  std::erase_if(input, [this](const Token& token) {
    const auto count = static_cast<int64_t>(RuneCount(token.Term));
    // Example, min 2 and max 0: "a" with one code point is dropped, and "abcdef" stays because the
    // maximum is off.
    return (min_ >= 1 && count < min_) || (max_ >= 1 && count > max_);
  });
  return input;
}

Result<std::shared_ptr<const TokenFilter>> NewLengthFilter(const boost::json::object& config, registry::Cache&) {
  const int64_t min = ConfigInt(config, "min").value_or(0);
  const int64_t max = ConfigInt(config, "max").value_or(0);
  // Absent keys count as 0, so only a configuration leaving both at 0 is refused.
  if (min == 0 && max == 0) return Fail("either min or max must be non-zero");
  return std::make_shared<LengthFilter>(min, max);
}

}  // namespace nimbo::analysis::token
