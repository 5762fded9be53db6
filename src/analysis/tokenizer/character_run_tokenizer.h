#pragma once
// Tokens are maximal runs of code points that satisfy one predicate
// ("letter": general category L; "whitespace": not White_Space).
//
// Decoding stops at the first U+FFFD, whether an invalid byte or a literal
// U+FFFD: nothing after it is looked at, and a run still open there is
// emitted. Invalid UTF-8 therefore ends the text for these tokenizers.

#include "analysis/tokenizer.h"

namespace nimbo::analysis::tokenizer {

class CharacterRunTokenizer final : public Tokenizer {
 public:
  using Predicate = bool (*)(char32_t);

  explicit CharacterRunTokenizer(Predicate isTokenChar) : isTokenChar_(isTokenChar) {}

  TokenStream Tokenize(std::string_view input) const override;

 private:
  Predicate isTokenChar_;
};

bool IsLetter(char32_t c);
bool IsNotSpace(char32_t c);

}  // namespace nimbo::analysis::tokenizer
