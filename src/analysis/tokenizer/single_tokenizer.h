#pragma once
// The tokenizer "single": the whole input as one token (an empty input
// gives one token with an empty term). Bytes pass through unchanged,
// valid UTF-8 or not.

#include "analysis/tokenizer.h"

namespace nimbo::analysis::tokenizer {

class SingleTokenTokenizer final : public Tokenizer {
 public:
  TokenStream Tokenize(std::string_view input) const override;
};

}  // namespace nimbo::analysis::tokenizer
