#include "analysis/token/to_lower.h"

#include <unicode/uchar.h>

#include "analysis/runes.h"
#include "analysis/token/term_rewrite_filter.h"
#include "util/utf8.h"

namespace nimbo::analysis::token {
namespace {

constexpr char32_t kCapitalSigma = 0x03A3;
constexpr char32_t kFinalSigma = 0x03C2;

size_t utf8Length(char32_t rune) { return rune < 0x80 ? 1 : rune < 0x800 ? 2 : rune < 0x10000 ? 3 : 4; }

// Lower-cases term[from, end) into a new buffer; the final-sigma rule does
// not apply there.
std::string lowerRest(std::string_view rest) {
  std::string out;
  out.reserve(rest.size() + 4);
  while (!rest.empty()) {
    const DecodedRune decoded = DecodeRune(rest);
    AppendRune(out, decoded.valid ? static_cast<char32_t>(u_tolower(static_cast<UChar32>(decoded.rune))) : 0xFFFD);
    rest.remove_prefix(decoded.length);
  }
  return out;
}

// From the first non-ASCII byte on, kept out of line so that the common
// all-ASCII call stays a small leaf function.
[[gnu::noinline]] void lowerFrom(std::string& term, size_t read) {
  size_t write = read;
  while (read < term.size()) {
    const unsigned char byte = static_cast<unsigned char>(term[read]);
    if (byte < 0x80) {
      term[write++] = static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte);
      ++read;
      continue;
    }
    const DecodedRune decoded = DecodeRune(std::string_view(term).substr(read));
    char32_t lower = 0xFFFD;
    if (decoded.valid) {
      lower = decoded.rune == kCapitalSigma && read + decoded.length == term.size()
                  ? kFinalSigma
                  : static_cast<char32_t>(u_tolower(static_cast<UChar32>(decoded.rune)));
    }
    const size_t length = utf8Length(lower);
    if (length > decoded.length) {
      std::string rest = lowerRest(std::string_view(term).substr(read));
      term.resize(write);
      term += rest;
      return;
    }
    std::string encoded;  // at most 4 bytes: stays in the string's inline storage
    AppendRune(encoded, lower);
    term.replace(write, length, encoded);
    write += length;
    read += decoded.length;
  }
  term.resize(write);
}

}  // namespace

void ToLower(std::string& term) {
  // ASCII prefix: in place through a raw pointer, without branching on case.
  char* bytes = term.data();
  const size_t size = term.size();
  for (size_t i = 0; i < size; ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c >= 0x80) return lowerFrom(term, i);
    bytes[i] = static_cast<char>(c | (static_cast<unsigned>(c - 'A') < 26u ? 0x20 : 0));
  }
}

void RegisterToLower() { RegisterTermRewriter(std::string(kToLowerName), ToLower, KeywordPolicy::kIgnore); }

}  // namespace nimbo::analysis::token
