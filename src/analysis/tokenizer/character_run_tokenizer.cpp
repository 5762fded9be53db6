/*
 * Cuts input into maximal runs of code points that a predicate accepts. Tokenize decodes one rune
 * at a time, opens a run at the first accepted rune and emits a token when a rejected rune or the
 * end of the input closes it; the two predicates test ASCII directly and leave other code points
 * to ICU.
 */
#include "analysis/tokenizer/character_run_tokenizer.h"

#include <unicode/uchar.h>

#include "util/utf8.h"

namespace nimbo::analysis::tokenizer {

bool IsLetter(char32_t c) {
  // OR-ing in 0x20 maps ASCII capitals onto small letters: 'A' (0x41) becomes 0x61, 'a'.
  if (c < 0x80) return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
  return u_isalpha(static_cast<UChar32>(c));
}

bool IsNotSpace(char32_t c) {
  // Space and '\t' through '\r' (tab, newline, vertical tab, form feed, carriage return) are the
  // ASCII white space.
  if (c < 0x80) return !(c == ' ' || (c >= '\t' && c <= '\r'));
  return !u_isUWhiteSpace(static_cast<UChar32>(c));
}

TokenStream CharacterRunTokenizer::Tokenize(std::string_view input) const {
  TokenStream tokens;
  size_t runStart = 0;
  bool inRun = false;
  auto emit = [&](size_t end) {
    Token& token = tokens.emplace_back();
    token.Start = static_cast<int64_t>(runStart);
    token.End = static_cast<int64_t>(end);
    token.Term.assign(input.substr(runStart, end - runStart));
    // Taken after emplace_back, so the first token is 1 and positions have no gaps.
    token.Position = static_cast<int64_t>(tokens.size());
    inRun = false;
  };
  size_t pos = 0;
  while (pos < input.size()) {
    const DecodedRune rune = DecodeRune(input.substr(pos));
    if (isTokenChar_(rune.rune)) {
      if (!inRun) {
        runStart = pos;
        inRun = true;
      }
    } else if (inRun) {
      emit(pos);
    }
    pos += rune.length;
  }
  // A run that reaches the end of the input is emitted with its end at input.size().
  if (inRun) emit(pos);
  return tokens;
}

}  // namespace nimbo::analysis::tokenizer
