#pragma once
// A tokenizer cuts bytes into tokens. Implementations are immutable and
// shared by every task of an index.

#include <string_view>

#include "analysis/token.h"

namespace nimbo::analysis {

class Tokenizer {
 public:
  // The noun of this kind of component in the registry's messages.
  static constexpr std::string_view kComponentNoun = "tokenizer";
  // A definition whose "type" cannot be read names the tokenizer it defines.
  static constexpr bool kNamesUnresolvedType = true;

  virtual ~Tokenizer() = default;
  // Offsets of the tokens are byte offsets into `input`.
  virtual TokenStream Tokenize(std::string_view input) const = 0;
};

}  // namespace nimbo::analysis
