#pragma once
// HTTP dates ("Last-Modified", "If-Modified-Since"): written in the
// IMF-fixdate form, read in all three forms that recipients must accept.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace nimbo::explorer {

// "Sun, 06 Nov 1994 08:49:37 GMT".
std::string FormatHttpDate(std::chrono::sys_seconds time);

// Accepts "Sun, 06 Nov 1994 08:49:37 GMT", the obsolete
// "Sunday, 06-Nov-94 08:49:37 GMT" and the C form "Sun Nov  6 08:49:37 1994".
// Anything else, or an impossible date, gives nullopt.
std::optional<std::chrono::sys_seconds> ParseHttpDate(std::string_view text);

}  // namespace nimbo::explorer
