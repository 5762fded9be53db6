#pragma once
// Date-time layouts: a layout writes the reference instant Monday,
// January 2, 15:04:05.999999999 in the year 2006 at offset -07:00 ("MST")
// the way inputs are written. Recognised elements:
//   year "2006" "06"; month "01" "1" "Jan" "January"; day "02" "2" "_2";
//   weekday "Mon" "Monday"; hour "15" "03" "3" with "PM" / "pm"; minute
//   "04" "4"; second "05" "5"; fraction "." followed by "0"s (exactly that
//   many digits) or "9"s (up to that many); zone "MST", "Z07:00", "Z0700",
//   "Z07", "-07:00", "-0700", "-07".
// Every other character stands for itself.

#include <optional>
#include <string>
#include <string_view>

#include "util/error.h"
#include "util/instant.h"

namespace nimbo::analysis::datetime {

inline constexpr std::string_view kRFC3339 = "2006-01-02T15:04:05Z07:00";
inline constexpr std::string_view kRFC3339Nano = "2006-01-02T15:04:05.999999999Z07:00";

// Parses all of `value` by `layout`. A value without zone is taken as UTC;
// a zone abbreviation other than "UTC" keeps its name with offset zero.
// Elements the layout lacks default to year 0, January 1, 00:00:00.
// A fraction of seconds directly after the seconds is accepted even when
// the layout has none there.
Result<Instant> ParseWithLayout(std::string_view layout, std::string_view value);

// The same without an error message, for callers that try several layouts.
std::optional<Instant> TryParseWithLayout(std::string_view layout, std::string_view value);

// Writes `instant` in its own zone by `layout`.
std::string FormatWithLayout(const Instant& instant, std::string_view layout);

}  // namespace nimbo::analysis::datetime
