#pragma once
// Durations written as text in configuration: a sign, then one or more
// decimal numbers (with optional fraction) each followed by a unit of ns,
// us (or µs, μs), ms, s, m or h, as in "300ms", "-1.5h", "2h45m". "0" alone
// needs no unit. The inverse of FormatDuration (util/text_form.h).

#include <chrono>
#include <string_view>

#include "util/error.h"

namespace nimbo {

// Fails with `invalid duration "x"` (bad syntax, or outside the int64
// nanosecond range), `missing unit in duration "1"` or
// `unknown unit "d" in duration "1d"`.
Result<std::chrono::nanoseconds> ParseDuration(std::string_view text);

}  // namespace nimbo
