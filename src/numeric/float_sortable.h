#pragma once
// Doubles as integers whose order equals the doubles' numeric order (for
// every value but NaN), so that numbers can be prefix coded.

#include <bit>
#include <cstdint>

namespace nimbo::numeric {

constexpr int64_t Float64ToInt64(double value) {
  int64_t bits = std::bit_cast<int64_t>(value);
  if (bits < 0) bits ^= 0x7FFFFFFFFFFFFFFF;
  return bits;
}

constexpr double Int64ToFloat64(int64_t sortable) {
  if (sortable < 0) sortable ^= 0x7FFFFFFFFFFFFFFF;
  return std::bit_cast<double>(sortable);
}

}  // namespace nimbo::numeric
