#pragma once
// "length": drops tokens shorter than "min" or longer than "max" code
// points; a bound of 0 or below is not applied, and at least one must be.

#include <cstdint>
#include <memory>
#include <string_view>

#include "analysis/token_filter.h"
#include "registry/component_kind.h"

namespace nimbo::analysis::token {

inline constexpr std::string_view kLengthName = "length";

class LengthFilter final : public TokenFilter {
 public:
  LengthFilter(int64_t min, int64_t max) : min_(min), max_(max) {}
  TokenStream Filter(TokenStream input) const override;

 private:
  int64_t min_;
  int64_t max_;
};

Result<std::shared_ptr<const TokenFilter>> NewLengthFilter(const boost::json::object& config, registry::Cache& cache);

}  // namespace nimbo::analysis::token
