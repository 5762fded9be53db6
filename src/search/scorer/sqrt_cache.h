#pragma once
// Square roots of the small term frequencies, which nearly every posting
// has, so that scoring a posting rarely calls sqrt. Filled before main;
// read-only afterwards, so safe for concurrent use.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace nimbo::search {

inline constexpr size_t MaxSqrtCache = 64;

// Entry i holds the square root of i.
extern const std::array<double, MaxSqrtCache> SqrtCache;

// The square root of a term frequency, from the table when it is small.
inline double SqrtOfFrequency(uint64_t freq) {
  return freq < MaxSqrtCache ? SqrtCache[freq] : std::sqrt(static_cast<double>(freq));
}

}  // namespace nimbo::search
