#pragma once
// "shingle": word n-grams of "min" to "max" tokens (both required) joined by
// "separator" (default one space). A gap in positions, left by a removed
// stop word, is filled with "filler" tokens (default "_"). With
// "output_original" each input token is also emitted. The output replaces
// the input.
//
// A "max" below 1 leaves no room for a shingle: such a filter passes its
// input through unchanged.
//
// The sizes keep to the budget of size_budget.h: per step at most 256
// tokens of shingles, so every range from 1 up to 22 is emitted in full and
// a wider one loses its largest sizes instead of growing with the square of
// the stream.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "analysis/token_filter.h"
#include "registry/component_kind.h"

namespace nimbo::analysis::token {

inline constexpr std::string_view kShingleName = "shingle";

class ShingleFilter final : public TokenFilter {
 public:
  struct Options {
    int64_t min = 0;
    int64_t max = 0;
    bool outputOriginal = false;
    std::string separator = " ";
    std::string filler = "_";
  };
  explicit ShingleFilter(Options options);
  TokenStream Filter(TokenStream input) const override;

 private:
  Options options_;
  // The largest shingle size emitted: "max" as far as the size budget
  // allows; 0 when no size from "min" on fits.
  int64_t largest_ = 0;
};

Result<std::shared_ptr<const TokenFilter>> NewShingleFilter(const boost::json::object& config,
                                                            registry::Cache& cache);

}  // namespace nimbo::analysis::token
