#pragma once
// The tokenizer type "regexp": every non-empty match of a pattern is a
// token. Positions count every match, empty ones included, so they skip
// the numbers of empty matches. A term with a Han, Hangul, Hiragana or
// Katakana character is Ideographic, one that reads as a 64-bit floating
// point number Numeric, any other AlphaNumeric.
//
// Configuration: "regexp" (string, required). Invalid UTF-8 passes
// through (see analysis/regexp/pattern.h).

#include <string_view>

#include "analysis/regexp/pattern.h"
#include "analysis/tokenizer.h"

namespace nimbo::analysis::tokenizer {

class RegexpTokenizer final : public Tokenizer {
 public:
  explicit RegexpTokenizer(regexp::Pattern pattern) : pattern_(std::move(pattern)) {}

  TokenStream Tokenize(std::string_view input) const override;

 private:
  regexp::Pattern pattern_;
};

// The type of a term cut by a pattern, as described above.
TokenType PatternTermType(std::string_view term);

// True when `text` as a whole is a 64-bit floating point number: an
// optional sign, then decimal digits with an optional fraction and
// exponent, a hexadecimal mantissa with a binary exponent, "inf",
// "infinity" or "nan" (any case). Values out of range do not count.
bool ParsesAsFloat(std::string_view text);

}  // namespace nimbo::analysis::tokenizer
