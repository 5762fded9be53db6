#pragma once
// The process-wide logger: one line per call on standard error, prefixed
// with the local date and time as "YYYY/MM/DD HH:MM:SS ". Safe for
// concurrent use; lines never interleave.

#include <fmt/core.h>

#include <string_view>

namespace nimbo {

void LogLine(std::string_view message);

template <typename... Args>
void Logf(fmt::format_string<Args...> format, Args&&... args) {
  LogLine(fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace nimbo
