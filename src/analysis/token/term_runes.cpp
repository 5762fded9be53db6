#include "analysis/token/term_runes.h"

#include "util/utf8.h"

namespace nimbo::analysis::token {

size_t RuneLength(std::string_view bytes) {
  if (static_cast<unsigned char>(bytes.front()) < 0x80) return 1;
  return DecodeRune(bytes).length;
}

size_t RuneCount(std::string_view bytes) {
  size_t count = 0;
  for (size_t i = 0; i < bytes.size(); i += RuneLength(bytes.substr(i))) ++count;
  return count;
}

size_t RunePrefixBytes(std::string_view bytes, size_t n) {
  size_t i = 0;
  for (; n > 0 && i < bytes.size(); --n) i += RuneLength(bytes.substr(i));
  return i;
}

void TermRunes::Assign(std::string_view term) {
  runes_.clear();
  while (!term.empty()) {
    const unsigned char lead = static_cast<unsigned char>(term.front());
    if (lead < 0x80) {
      runes_.push_back(lead);
      term.remove_prefix(1);
      continue;
    }
    const DecodedRune decoded = DecodeRune(term);
    runes_.push_back(decoded.valid ? decoded.rune : 0xFFFD);
    term.remove_prefix(decoded.length);
  }
}

namespace {

// Code points that cannot be encoded become U+FFFD.
char32_t encodable(char32_t rune) { return rune > 0x10FFFF || (rune >= 0xD800 && rune <= 0xDFFF) ? 0xFFFD : rune; }

size_t encodedLength(char32_t rune) { return rune < 0x80 ? 1 : rune < 0x800 ? 2 : rune < 0x10000 ? 3 : 4; }

char* encode(char32_t rune, char* out) {
  if (rune < 0x80) {
    *out++ = static_cast<char>(rune);
  } else if (rune < 0x800) {
    *out++ = static_cast<char>(0xC0 | (rune >> 6));
    *out++ = static_cast<char>(0x80 | (rune & 0x3F));
  } else if (rune < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (rune >> 12));
    *out++ = static_cast<char>(0x80 | ((rune >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (rune & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (rune >> 18));
    *out++ = static_cast<char>(0x80 | ((rune >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((rune >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (rune & 0x3F));
  }
  return out;
}

}  // namespace

// Same contract as BuildTermFromRunesOptimistic, in one pass over the
// term's storage: the encoded length is known up front, so the bytes are
// written straight into the term (resized only when they do not fit).
void TermRunes::WriteTo(std::string& term) const {
  size_t length = 0;
  for (char32_t rune : runes_) length += encodedLength(encodable(rune));
  term.resize(length);
  char* out = term.data();
  for (char32_t rune : runes_) out = encode(encodable(rune), out);
}

}  // namespace nimbo::analysis::token
