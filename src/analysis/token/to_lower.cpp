#include "analysis/token/to_lower.h"

#include <unicode/uchar.h>

#include <cstdint>
#include <cstring>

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

// From byte `read` on (a character start, everything before it lower-cased
// already); kept out of line so that the common all-ASCII call stays a small
// leaf function.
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

// ASCII words: eight (or four) bytes at a time, the upper-case letters
// found by two additions that cannot carry across bytes below 0x80.
template <typename Word>
constexpr Word kEveryByte = static_cast<Word>(0x0101010101010101ull);

template <typename Word>
bool asciiWord(Word w) {
  return (w & (kEveryByte<Word> * 0x80)) == 0;
}

template <typename Word>
Word lowerAsciiWord(Word w) {
  const Word atLeastA = w + kEveryByte<Word> * (0x80 - 'A');
  const Word aboveZ = w + kEveryByte<Word> * (0x80 - 'Z' - 1);
  const Word upper = atLeastA & ~aboveZ & (kEveryByte<Word> * 0x80);
  return w | (upper >> 2);
}

template <typename Word>
Word load(const char* p) {
  Word w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

template <typename Word>
void store(char* p, Word w) {
  std::memcpy(p, &w, sizeof w);
}

}  // namespace

void ToLower(std::string& term) {
  // Lower-casing is idempotent, so the last word may overlap the one
  // before it. From the first word holding a non-ASCII byte on, the rest
  // goes through the general path (everything before it is ASCII, so the
  // word starts a character).
  char* bytes = term.data();
  const size_t size = term.size();
  if (size >= 8) {
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
      const auto w = load<uint64_t>(bytes + i);
      if (!asciiWord(w)) return lowerFrom(term, i);
      store(bytes + i, lowerAsciiWord(w));
    }
    if (i < size) {
      const auto w = load<uint64_t>(bytes + size - 8);
      if (!asciiWord(w)) return lowerFrom(term, i);
      store(bytes + size - 8, lowerAsciiWord(w));
    }
    return;
  }
  if (size >= 4) {
    const auto first = load<uint32_t>(bytes);
    const auto last = load<uint32_t>(bytes + size - 4);
    if (!asciiWord(first | last)) return lowerFrom(term, 0);
    store(bytes, lowerAsciiWord(first));
    store(bytes + size - 4, lowerAsciiWord(last));
    return;
  }
  lowerFrom(term, 0);
}

void RegisterToLower() { RegisterTermRewriter(std::string(kToLowerName), ToLower, KeywordPolicy::kIgnore); }

}  // namespace nimbo::analysis::token
