/*
 * Tests the analysis model: TokenFrequency counts and locations under several option bits,
 * rune-based term building and truncation, token JSON, TokenStream storage growing into large
 * blocks and back, and Analyze applying char filters, tokenizer and token filters in order, made
 * visible by small filters defined here.
 */
#include <algorithm>
#include <gtest/gtest.h>

#include "analysis/analyzer.h"
#include "analysis/runes.h"
#include "analysis/token_frequency.h"
#include "util/json_writer.h"

namespace nimbo::analysis {
namespace {

TokenStream tokens(std::initializer_list<std::string_view> terms) {
  TokenStream stream;
  int64_t offset = 0;
  for (std::string_view term : terms) {
    stream.push_back(Token{.Start = offset, .End = offset + static_cast<int64_t>(term.size()),
                           .Term = std::string(term), .Position = static_cast<int64_t>(stream.size() + 1)});
    // Terms are laid out as if joined by single spaces: "a", "b", "a" start at 0, 2 and 4, and
    // positions count from 1.
    offset += term.size() + 1;
  }
  return stream;
}

TEST(TokenFrequencyTest, CountsAndLocations) {
  const TokenStream stream = tokens({"a", "b", "a", "c", "a"});
  const std::vector<uint64_t> positions{2};
  // Bit 4 keeps a location per occurrence, each carrying the given array positions.
  const auto withVectors = TokenFrequency(stream, positions, analysed::FieldIndexingOptions(4));
  ASSERT_EQ(withVectors.size(), 3u);
  const auto a = withVectors.Find("a");
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(a->Term, "a");
  EXPECT_EQ(a->Frequency(), 3u);
  // Interleaved with other terms, a term's locations still come in token order.
  std::vector<int64_t> aPositions;
  for (const analysed::TokenLocation l : a->Locations) aPositions.push_back(l.Position);
  EXPECT_EQ(aPositions, (std::vector<int64_t>{1, 3, 5}));
  EXPECT_EQ(a->Locations[1].Start, 4);
  EXPECT_TRUE(std::ranges::equal(a->Locations[1].ArrayPositions, positions));
  EXPECT_TRUE(a->Locations[1].Field.empty());
  EXPECT_EQ(withVectors.Find("b")->Frequency(), 1u);
  EXPECT_EQ(withVectors.Find("c")->Locations[0].Position, 4);

  // With bit 16 added the frequency stays 0 while all three locations are kept.
  const auto skipped = TokenFrequency(stream, {}, analysed::FieldIndexingOptions(4 | 16));
  EXPECT_EQ(skipped.Find("a")->Frequency(), 0u);
  EXPECT_EQ(skipped.Find("a")->Locations.size(), 3u);
  EXPECT_TRUE(skipped.Find("a")->Locations[0].ArrayPositions.empty());
  // Bit 1 alone counts occurrences but records no locations.
  const auto plain = TokenFrequency(stream, {}, analysed::FieldIndexingOptions(1));
  EXPECT_EQ(plain.Find("a")->Frequency(), 3u);
  EXPECT_TRUE(plain.Find("a")->Locations.empty());
}

TEST(RunesTest, BuildTermReusesTheBufferWhileItFits) {
  std::string buffer = "abcdef";
  const char* storage = buffer.data();
  const char32_t shorter[] = {U'x', U'\u00e9'};
  BuildTermFromRunesOptimistic(buffer, shorter);
  EXPECT_EQ(buffer, "x\u00e9");
  EXPECT_EQ(buffer.data(), storage);

  std::string small = "ab";
  const char32_t longer[] = {U'\u00e9', U'\U0001F600', U'z'};
  // The result needs 2 + 4 + 1 = 7 bytes, more than "ab" holds, so only the content is checked.
  BuildTermFromRunesOptimistic(small, longer);
  EXPECT_EQ(small, "\u00e9\U0001F600z");
  std::string empty;
  BuildTermFromRunesOptimistic(empty, {});
  EXPECT_EQ(empty, "");
}

TEST(RunesTest, TruncateRunes) {
  EXPECT_EQ(TruncateRunes("h\u00e9llo", 3), "h\u00e9");
  EXPECT_EQ(TruncateRunes("abc", 0), "abc");
  EXPECT_EQ(TruncateRunes("abc", 5), "");
  // An invalid byte counts as one rune and comes back as U+FFFD.
  EXPECT_EQ(TruncateRunes("a\xff" "b", 1), "a\uFFFD");
}

TEST(TokenJsonTest, TermIsBase64AndTypeANumber) {
  Token token{.Start = 1, .End = 3, .Term = "hi", .Position = 2, .Type = TokenType::Numeric, .KeyWord = true};
  JsonWriter writer;
  WriteTokenStreamJson(writer, {token});
  // Term bytes are written base64-encoded and the token type as its number, 2 for Numeric.
  EXPECT_EQ(writer.str(), R"([{"start":1,"end":3,"term":"aGk=","position":2,"type":2,"keyword":true}])");
}

class Upper final : public CharFilter {
 public:
  std::string Filter(std::string input) const override {
    for (char& c : input) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return input;
  }
};
// Removes the first character, so offsets in the filtered text lag the input by one.
class Drop final : public CharFilter {
 public:
  std::string Filter(std::string input) const override { return input.substr(1); }
};
class Chars final : public Tokenizer {
 public:
  TokenStream Tokenize(std::string_view input) const override {
    TokenStream out;
    for (size_t i = 0; i < input.size(); ++i) {
      out.push_back(Token{.Start = static_cast<int64_t>(i), .End = static_cast<int64_t>(i + 1),
                          .Term = std::string(1, input[i]), .Position = static_cast<int64_t>(i + 1)});
    }
    return out;
  }
};
class Suffix final : public TokenFilter {
 public:
  explicit Suffix(char c) : c_(c) {}
  TokenStream Filter(TokenStream input) const override {
    for (Token& token : input) token.Term += c_;
    return input;
  }

 private:
  char c_;
};

// A stream that grows from small blocks into large mapped ones and back
// keeps every token, whichever way it is copied, moved or shrunk.
TEST(TokenStreamTest, LargeStreamsKeepTheirTokens) {
  const size_t count = 3 * token_storage::kLargeBlockBytes / sizeof(Token);
  TokenStream stream;
  // Every thousandth term is 40 'x's and the rest their index, which intact() rebuilds to check
  // each token.
  for (size_t i = 0; i < count; ++i) {
    stream.push_back(Token{.Term = i % 1000 == 0 ? std::string(40, 'x') : std::to_string(i),
                           .Position = static_cast<int64_t>(i + 1)});
  }
  // A large block is aligned for huge pages.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(stream.data()) % (2u << 20), 0u);
  auto intact = [](const TokenStream& s, size_t n) {
    if (s.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
      const std::string expected = i % 1000 == 0 ? std::string(40, 'x') : std::to_string(i);
      if (s[i].Term != expected || s[i].Position != static_cast<int64_t>(i + 1)) return false;
    }
    return true;
  };
  TokenStream copy = stream;
  EXPECT_TRUE(intact(copy, count));
  TokenStream small = tokens({"a"});
  // The swap trades storage: small takes all count tokens and stream the one.
  small.swap(stream);
  EXPECT_TRUE(intact(small, count));
  EXPECT_EQ(stream.size(), 1u);
  small.resize(10);
  small.shrink_to_fit();
  EXPECT_TRUE(intact(small, 10));
  copy.resize(count + count / 2);  // grows a large block into a larger one
  // Shrinking back to count must leave the original tokens as they were.
  copy.resize(count);
  EXPECT_TRUE(intact(copy, count));
}

TEST(AnalyzeTest, FiltersRunInOrderAndOffsetsFollowTheFilteredText) {
  // Drop then Upper turn "xab" into "AB", and the token filters append '1' then '2'.
  Analyzer analyzer({std::make_shared<Drop>(), std::make_shared<Upper>()}, std::make_shared<Chars>(),
                    {std::make_shared<Suffix>('1'), std::make_shared<Suffix>('2')});
  const TokenStream out = Analyze(analyzer, "xab");
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].Term, "A12");
  EXPECT_EQ(out[1].Term, "B12");
  // "B" is at index 1 of the filtered "AB", not index 2 where "b" stood in the input.
  EXPECT_EQ(out[1].Start, 1);
}

}  // namespace
}  // namespace nimbo::analysis
