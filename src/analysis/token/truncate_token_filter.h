#pragma once
// "truncate_token": terms longer than "length" code points keep their first
// "length" code points. Cuts bytes in place; invalid bytes count as one code
// point each and are kept.

#include <cstdint>
#include <memory>
#include <string_view>

#include "analysis/token_filter.h"
#include "registry/component_kind.h"

namespace nimbo::analysis::token {

inline constexpr std::string_view kTruncateTokenName = "truncate_token";

class TruncateTokenFilter final : public TokenFilter {
 public:
  explicit TruncateTokenFilter(int64_t length) : length_(length) {}
  TokenStream Filter(TokenStream input) const override;

 private:
  int64_t length_;
};

Result<std::shared_ptr<const TokenFilter>> NewTruncateTokenFilter(const boost::json::object& config,
                                                                  registry::Cache& cache);

}  // namespace nimbo::analysis::token
