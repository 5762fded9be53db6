#pragma once
// A tokenizer cuts bytes into tokens. Implementations are immutable and
// shared by every task of an index.

#include <string_view>

#include "analysis/token.h"

namespace nimbo::analysis {

class Tokenizer {
 public:
  virtual ~Tokenizer() = default;
  // Offsets of the tokens are byte offsets into `input`.
  virtual TokenStream Tokenize(std::string_view input) const = 0;
};

}  // namespace nimbo::analysis
