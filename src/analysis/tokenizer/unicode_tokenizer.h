#pragma once
// The tokenizer "unicode": Unicode word segmentation. Every segment that
// holds letters, digits or ideographs is a token (AlphaNumeric, Numeric or
// Ideographic); white space, punctuation and symbols produce nothing.
// Positions have no gaps. Invalid UTF-8 bytes pass through the segmenter as
// segments of their own and never become part of a token.

#include "analysis/tokenizer.h"

namespace nimbo::analysis::tokenizer {

class UnicodeTokenizer final : public Tokenizer {
 public:
  TokenStream Tokenize(std::string_view input) const override;
};

}  // namespace nimbo::analysis::tokenizer
