/*
 * Decodes single UTF-8 characters from the front or the back of a string and checks whole strings;
 * DecodeLastRune and ValidUtf8 both rely on DecodeRune.
 */
#include "util/utf8.h"

namespace nimbo {

DecodedRune DecodeRune(std::string_view s) {
  const auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) return {b0, 1, true};
  uint32_t length;
  uint32_t rune;
  uint32_t min;
  // C0 and C1 are refused as lead bytes because they only form overlong two-byte codes. `min`
  // refuses the longer overlong forms: E0 80 80 decodes to 0, which is below 0x800.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2, rune = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3, rune = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4, rune = b0 & 0x07, min = 0x10000;
  } else {
    return {};
  }
  if (s.size() < length) return {};
  for (uint32_t i = 1; i < length; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return {};
    rune = (rune << 6) | (b & 0x3F);
  }
  if (rune < min || rune > 0x10FFFF || (rune >= 0xD800 && rune <= 0xDFFF)) return {};
  return {rune, length, true};
}

DecodedRune DecodeLastRune(std::string_view s) {
  const size_t end = s.size();
  if (static_cast<unsigned char>(s[end - 1]) < 0x80) return {static_cast<unsigned char>(s[end - 1]), 1, true};
  // A character is at most four bytes: find the lead byte among the last
  // four and accept it only when its encoding ends exactly at `end`.
  const size_t lowest = end >= 4 ? end - 4 : 0;
  // For C3 A9 the scan steps from A9 back to C3, decodes length 2 and accepts, since 0 + 2 equals
  // the end. An extra trailing continuation byte makes the ending invalid.
  for (size_t start = end - 1;; --start) {
    if ((static_cast<unsigned char>(s[start]) & 0xC0) != 0x80) {
      const DecodedRune d = DecodeRune(s.substr(start));
      if (d.valid && start + d.length == end) return d;
      return {};
    }
    if (start == lowest) return {};
  }
}

bool ValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    const DecodedRune d = DecodeRune(s.substr(i));
    if (!d.valid) return false;
    i += d.length;
  }
  return true;
}

}  // namespace nimbo
