#pragma once
// A point in time together with the zone it was written in. Two instants
// are the same moment when their Unix seconds and nanoseconds agree; the
// zone only affects how the instant is shown.

#include <compare>
#include <cstdint>
#include <string>

namespace nimbo {

struct Instant {
  int64_t unixSeconds = 0;  // seconds since 1970-01-01T00:00:00Z
  int32_t nanos = 0;        // 0 .. 999'999'999
  int32_t offsetSeconds = 0;  // east of UTC
  std::string zone;           // abbreviation, e.g. "UTC"; empty when unnamed

  // Nanoseconds since the epoch; wraps outside the years 1678..2262 like
  // any 64-bit nanosecond clock.
  int64_t UnixNano() const { return unixSeconds * 1'000'000'000 + nanos; }

  bool SameMoment(const Instant& other) const {
    return unixSeconds == other.unixSeconds && nanos == other.nanos;
  }
};

}  // namespace nimbo
