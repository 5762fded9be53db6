#pragma once
// Small helpers shared by the segment-format tests.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nimbo::plinth::v15::testing {

inline std::vector<uint8_t> Bytes(std::initializer_list<uint8_t> b) { return b; }

inline std::vector<uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

// A view of a string's bytes, valid while the string is.
inline std::span<const uint8_t> AsBytes(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Big-endian u64, as the format writes it.
inline void PutU64(std::vector<uint8_t>* out, uint64_t v) {
  for (int shift = 56; shift >= 0; shift -= 8) out->push_back(static_cast<uint8_t>(v >> shift));
}

}  // namespace nimbo::plinth::v15::testing
