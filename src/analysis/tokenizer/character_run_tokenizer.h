#pragma once
// Tokens are maximal runs of code points that satisfy one predicate
// ("letter": general category L; "whitespace": not White_Space).
//
// The whole input is walked. Each invalid UTF-8 byte is judged as U+FFFD
// (not a letter, not white space) and passes through unchanged: "letter"
// ends a run at it, "whitespace" keeps it inside the run's bytes. (Stopping
// at the first U+FFFD instead would silently leave the rest of a field,
// valid text included, out of the index.)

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
