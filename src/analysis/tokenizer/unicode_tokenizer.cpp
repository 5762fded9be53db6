#include "analysis/tokenizer/unicode_tokenizer.h"

#include "analysis/segment/word_segmenter.h"

namespace nimbo::analysis::tokenizer {

TokenStream UnicodeTokenizer::Tokenize(std::string_view input) const {
  TokenStream tokens;
  // One reservation per call sized for prose (a token every six or so
  // bytes); the stream then grows geometrically, never per token. Terms of
  // up to 15 bytes live inside the token itself.
  tokens.reserve(input.size() / 6 + 1);
  segment::WordSegmenter seg(input);
  int64_t position = 0;
  while (seg.Next()) {
    TokenType type;
    switch (seg.Kind()) {
      case segment::SegmentKind::None: continue;
      case segment::SegmentKind::Number: type = TokenType::Numeric; break;
      case segment::SegmentKind::Ideographic: type = TokenType::Ideographic; break;
      case segment::SegmentKind::Letter: type = TokenType::AlphaNumeric; break;
    }
    Token& token = tokens.emplace_back();
    token.Start = static_cast<int64_t>(seg.Start());
    token.End = static_cast<int64_t>(seg.End());
    token.Term.assign(seg.Text());
    token.Position = ++position;
    token.Type = type;
  }
  return tokens;
}

}  // namespace nimbo::analysis::tokenizer
