#pragma once
// Integers of filter configurations: JSON numbers arrive as doubles and are
// truncated. Values are clamped to +/-2^31 first, so that an absurd number
// cannot overflow the conversion.

#include <boost/json/object.hpp>
#include <cstdint>
#include <optional>
#include <string_view>

namespace nimbo::analysis::token {

// Absent, or of another JSON kind: nullopt.
std::optional<int64_t> ConfigInt(const boost::json::object& config, std::string_view key);

}  // namespace nimbo::analysis::token
