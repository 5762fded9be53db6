#pragma once
// One token of an analysed text and the stream that tokenizers produce and
// token filters rewrite.

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/token_storage.h"

namespace nimbo {
class JsonWriter;
}

namespace nimbo::analysis {

enum class TokenType : int {
  AlphaNumeric = 0,
  Ideographic = 1,
  Numeric = 2,
  DateTime = 3,
  Shingle = 4,
  Single = 5,
  Double = 6,
  Boolean = 7,
};

struct Token {
  // Byte offsets into the analysed input (after character filtering).
  int64_t Start = 0;
  int64_t End = 0;
  // UTF-8 bytes. Owned by the token so that filters may rewrite it in place;
  // short terms stay inside the string's own storage.
  std::string Term;
  // 1-based position in the stream.
  int64_t Position = 0;
  TokenType Type = TokenType::AlphaNumeric;
  // Protected from stemming and other rewriting filters that honour it.
  bool KeyWord = false;
};

// Filters change tokens in place or build a new stream. The allocator
// only changes where large streams live (see token_storage.h).
using TokenStream = std::vector<Token, TokenStorageAllocator<Token>>;

// {"start":..,"end":..,"term":<Base64>,"position":..,"type":..,"keyword":..}
void WriteTokenJson(JsonWriter& writer, const Token& token);
void WriteTokenStreamJson(JsonWriter& writer, const TokenStream& tokens);

}  // namespace nimbo::analysis
