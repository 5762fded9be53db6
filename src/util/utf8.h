#pragma once
// Minimal UTF-8 decoding shared by the text helpers.

#include <cstdint>
#include <string_view>

namespace nimbo {

struct DecodedRune {
  uint32_t rune = 0xFFFD;
  uint32_t length = 1;  // bytes consumed; 1 for an invalid sequence
  bool valid = false;
};

// Decodes the first character of `s` (which must not be empty). Overlong
// forms, surrogates and values above U+10FFFF are invalid.
DecodedRune DecodeRune(std::string_view s);

// Decodes the last character of `s` (which must not be empty): the one
// whose encoding ends at the end of `s`. An invalid or truncated ending is
// invalid with length 1.
DecodedRune DecodeLastRune(std::string_view s);

// True when every byte sequence of `s` is valid UTF-8.
bool ValidUtf8(std::string_view s);

}  // namespace nimbo
