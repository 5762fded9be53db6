#include "analysis/tokenizer/unicode_tokenizer.h"

#include <algorithm>

#include "analysis/segment/word_segmenter.h"

namespace nimbo::analysis::tokenizer {
namespace {

// Grows a full stream for the tokens expected in input[consumed, size) at
// the density of the tokens so far, and at least by half so that growth
// stays geometric.
void reserveRest(TokenStream& tokens, size_t consumed, size_t size) {
  const size_t bytesPerToken = std::max<size_t>(1, consumed / (tokens.size() + 1));
  const size_t expected = (size - consumed) / bytesPerToken + 1;
  tokens.reserve(tokens.size() + std::max(expected + expected / 8, tokens.size() / 2 + 1));
}

}  // namespace

TokenStream UnicodeTokenizer::Tokenize(std::string_view input) const {
  TokenStream tokens;
  // Token records are reserved in blocks, never one by one: first for a
  // token every six or so bytes (capped, so that a huge input of few tokens
  // does not reserve for many), then, when the block is used up, for the
  // rest of the input at the density seen so far. Terms of up to 15 bytes
  // live inside the token itself.
  constexpr size_t kFirstBlock = 1 << 14;
  tokens.reserve(std::min(input.size() / 6 + 1, kFirstBlock));
  segment::WordSegmenter seg(input);
  int64_t position = 0;
  for (seg.SeekToFirst(); seg.Valid(); seg.Next()) {
    TokenType type = TokenType::AlphaNumeric;
    switch (seg.Kind()) {
      case segment::SegmentKind::None: continue;
      case segment::SegmentKind::Number: type = TokenType::Numeric; break;
      case segment::SegmentKind::Ideographic: type = TokenType::Ideographic; break;
      case segment::SegmentKind::Letter: type = TokenType::AlphaNumeric; break;
    }
    if (tokens.size() == tokens.capacity()) reserveRest(tokens, seg.Start(), input.size());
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
