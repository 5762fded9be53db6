#pragma once
// "shingle": word n-grams of "min" to "max" tokens (both required) joined by
// "separator" (default one space). A gap in positions, left by a removed
// stop word, is filled with "filler" tokens (default "_"). With
// "output_original" each input token is also emitted. The output replaces
// the input.
//
// A "max" below 1 leaves no room for a shingle: such a filter passes its
// input through unchanged.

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
  explicit ShingleFilter(Options options) : options_(std::move(options)) {}
  TokenStream Filter(TokenStream input) const override;

 private:
  Options options_;
};

Result<std::shared_ptr<const TokenFilter>> NewShingleFilter(const boost::json::object& config,
                                                            registry::Cache& cache);

}  // namespace nimbo::analysis::token
