/*
 * Both functions copy their input and change only its final bytes.
 */
#include "index/tessel/field_dict_bounds.h"

#include <cstdint>

namespace nimbo::tessel {

std::string IncrementPrefix(std::string_view prefix) {
  std::string bound(prefix);
  // Scans from the end for the last byte below 0xFF and drops everything after it: 61 FF becomes
  // 62.
  for (size_t i = bound.size(); i-- > 0;) {
    const auto byte = static_cast<uint8_t>(bound[i]);
    if (byte != 0xFF) {
      bound[i] = static_cast<char>(byte + 1);
      bound.resize(i + 1);
      return bound;
    }
  }
  return "";
}

std::string RangeEndBound(std::string_view end) {
  std::string bound(end);
  if (bound.empty()) return bound;
  // For example, 61 62 becomes 61 63, and 61 FF becomes 61 FF 00.
  if (static_cast<uint8_t>(bound.back()) == 0xFF) {
    bound.push_back('\0');
  } else {
    bound.back() = static_cast<char>(static_cast<uint8_t>(bound.back()) + 1);
  }
  return bound;
}

}  // namespace nimbo::tessel
