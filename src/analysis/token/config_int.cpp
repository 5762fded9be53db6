/*
 * Reads a configuration number as a truncated int64_t, clamping the double before the conversion.
 */
#include "analysis/token/config_int.h"

#include <algorithm>

#include "registry/config_value.h"

namespace nimbo::analysis::token {

std::optional<int64_t> ConfigInt(const boost::json::object& config, std::string_view key) {
  const std::optional<double> number = registry::ConfigNumber(config, key);
  if (!number) return std::nullopt;
  // Example: 1e20 becomes 2147483648 and -3.7 becomes -3; clamping first keeps the
  // double-to-integer conversion within range.
  constexpr double kLimit = 2147483648.0;
  return static_cast<int64_t>(std::clamp(*number, -kLimit, kLimit));
}

}  // namespace nimbo::analysis::token
