/*
 * Emits the whole input, empty or not, as one token.
 */
#include "analysis/tokenizer/single_tokenizer.h"

namespace nimbo::analysis::tokenizer {

TokenStream SingleTokenTokenizer::Tokenize(std::string_view input) const {
  TokenStream tokens(1);
  Token& token = tokens.front();
  token.End = static_cast<int64_t>(input.size());
  token.Term.assign(input);
  // Numbered from 1, like the other tokenizers.
  token.Position = 1;
  return tokens;
}

}  // namespace nimbo::analysis::tokenizer
