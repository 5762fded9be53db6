#include <gtest/gtest.h>

#include "analysis/token/word_set.h"

namespace nimbo::analysis::token {
namespace {

TEST(WordSetTest, HoldsExactlyTheMapsWords) {
  TokenMap map;
  // Lengths around the eight-byte hashing rounds, a word that is a prefix of
  // another, multi-byte text.
  const std::string words[] = {"a", "ab", "abcdefg", "abcdefgh", "abcdefghi", "abcdefghabcdefgh", "caf\u00E9",
                               "\u4E00\u4E8C"};
  for (const std::string& word : words) map.AddToken(word);
  for (int i = 0; i < 300; ++i) map.AddToken("w" + std::to_string(i));  // forces collisions and a larger table
  const WordSet set(map);
  EXPECT_EQ(set.size(), map.size());
  for (const std::string& word : words) EXPECT_TRUE(set.Contains(word)) << word;
  for (int i = 0; i < 300; ++i) EXPECT_TRUE(set.Contains("w" + std::to_string(i)));
  for (std::string_view miss : {"", "b", "abc", "abcdefgX", "abcdefghabcdefg", "abcdefghabcdefghi", "cafe", "w300",
                                "A", "\u4E00"}) {
    EXPECT_FALSE(set.Contains(miss)) << miss;
  }
  TokenMap withEmpty;
  withEmpty.AddToken("");
  EXPECT_TRUE(WordSet(withEmpty).Contains(""));
  EXPECT_FALSE(WordSet(TokenMap()).Contains(""));
}

}  // namespace
}  // namespace nimbo::analysis::token
