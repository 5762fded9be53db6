/*
 * Encodes code points as UTF-8 for filters that rewrite terms, with surrogates and values above
 * U+10FFFF written as U+FFFD. TruncateRunes decodes a whole term into code points, drops its tail
 * and encodes the rest through the same buffer-reusing builder.
 */
#include "analysis/runes.h"

#include <vector>

#include "util/utf8.h"

namespace nimbo::analysis {
namespace {

// Encodes `rune` at `out` (room for 4 bytes) and returns its length.
size_t encode(char32_t rune, char* out) {
  if (rune > 0x10FFFF || (rune >= 0xD800 && rune <= 0xDFFF)) rune = 0xFFFD;
  if (rune < 0x80) {
    out[0] = static_cast<char>(rune);
    return 1;
  }
  // For example, U+00E9 gives 0xC0|0x03 = 0xC3, then 0x80|0x29 = 0xA9.
  if (rune < 0x800) {
    out[0] = static_cast<char>(0xC0 | (rune >> 6));
    out[1] = static_cast<char>(0x80 | (rune & 0x3F));
    return 2;
  }
  if (rune < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (rune >> 12));
    out[1] = static_cast<char>(0x80 | ((rune >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (rune & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (rune >> 18));
  out[1] = static_cast<char>(0x80 | ((rune >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((rune >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (rune & 0x3F));
  return 4;
}

}  // namespace

void AppendRune(std::string& out, char32_t rune) {
  char bytes[4];
  out.append(bytes, encode(rune, bytes));
}

void BuildTermFromRunesOptimistic(std::string& buffer, std::span<const char32_t> runes) {
  size_t written = 0;
  char bytes[4];
  for (size_t i = 0; i < runes.size(); ++i) {
    const size_t n = encode(runes[i], bytes);
    // Four bytes per remaining code point is the most they can need, so this resize happens at
    // most once per call.
    if (written + n > buffer.size()) {
      // One resize for the rest, rather than growing per code point.
      buffer.resize(written + 4 * (runes.size() - i));
    }
    // Since written + n is within the buffer, this overwrites n bytes in place without shifting
    // anything.
    buffer.replace(written, n, bytes, n);
    written += n;
  }
  // Trims old bytes, or spare room left by the resize, past the encoding.
  buffer.resize(written);
}

std::string TruncateRunes(std::string_view input, size_t n) {
  std::vector<char32_t> runes;
  // Each code point takes at least one byte, so the byte count bounds the number of code points.
  runes.reserve(input.size());
  while (!input.empty()) {
    const DecodedRune decoded = DecodeRune(input);
    runes.push_back(decoded.valid ? decoded.rune : 0xFFFD);
    input.remove_prefix(decoded.length);
  }
  // With 5 code points and n = 2, 3 are kept; any n of 5 or more gives an empty string.
  runes.resize(n >= runes.size() ? 0 : runes.size() - n);
  std::string out;
  BuildTermFromRunesOptimistic(out, runes);
  return out;
}

}  // namespace nimbo::analysis
