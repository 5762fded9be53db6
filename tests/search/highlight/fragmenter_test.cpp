// The simple fragmenter's windows, worked out by hand from the text.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "search/highlight/simple_fragmenter.h"
#include "util/utf8.h"

namespace nimbo::search {
namespace {

using Window = std::pair<uint64_t, uint64_t>;

std::string repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

std::vector<Window> windows(std::string_view text, uint64_t size, const std::vector<TermLocation>& locations) {
  std::vector<Fragment> fragments;
  SimpleFragmenter(size).Fragment(text, locations, fragments);
  std::vector<Window> out;
  for (const Fragment& f : fragments) {
    EXPECT_EQ(f.Orig.data(), text.data());
    out.emplace_back(f.Start, f.End);
  }
  return out;
}

TermLocation at(uint64_t start, uint64_t end) { return {.Term = "t", .ArrayPositions = {}, .Pos = 1, .Start = start, .End = end}; }

TEST(SimpleFragmenterTest, Windows) {
  const std::string accents = repeat("é", 30) + " term " + repeat("ü", 30);
  struct Case {
    const char* name;
    std::string text;
    uint64_t size;
    std::vector<TermLocation> locations;
    std::vector<Window> expected;
  } cases[] = {
      // Ten characters from the term, then shifted back by half the
      // smaller slack (6 after the term, 11 before): "xx term yy".
      {"centred", "xxxxxxxxxx term yyyyyyyyyy", 10, {at(11, 15)}, {{8, 18}}},
      {"match at the start", "term " + repeat("z", 300), 200, {at(0, 4)}, {{0, 200}}},
      // The second window backs up only to the end of the first term.
      {"later windows stop at the previous term", "aaaa one bbbb two cccc", 100, {at(5, 8), at(14, 17)}, {{0, 22}, {8, 22}}},
      // Two-byte letters: 35 characters reach the end, 15 more go back
      // (" " and 14 é), then the window moves back by 8 (half of 16 é
      // before it): 22 é, " term ", 22 ü.
      {"characters, not bytes", accents, 50, {at(61, 65)}, {{16, 110}}},
      {"no match: the opening bytes", repeat("a", 300), 200, {}, {{0, 200}}},
      {"no match: never half a character", repeat("a", 199) + "é and more", 200, {}, {{0, 199}}},
      {"no match in an empty text", "", 200, {}, {{0, 0}}},
      {"a term beyond the text", "short text", 200, {at(30, 33)}, {}},
      {"a term starting inside a character", "é term", 200, {at(1, 3)}, {}},
      {"invalid bytes before the term", "\xff term", 200, {at(2, 6)}, {}},
  };
  for (const auto& c : cases) {
    const auto got = windows(c.text, c.size, c.locations);
    EXPECT_EQ(got, c.expected) << c.name;
    for (const auto& [start, end] : got) {
      EXPECT_TRUE(ValidUtf8(std::string_view(c.text).substr(start, end - start))) << c.name;
    }
  }
}

TEST(SimpleFragmenterTest, ConfiguredSizeBoundsEveryWindow) {
  auto fragmenter = SimpleFragmenter::FromConfig(boost::json::object{{"size", 50}});
  ASSERT_TRUE(fragmenter);
  const std::string text = repeat("lorem ipsum ", 20) + "target " + repeat("dolor sit ", 20) + "target end";
  const uint64_t first = text.find("target");
  const uint64_t second = text.rfind("target");
  std::vector<Fragment> fragments;
  (*fragmenter)->Fragment(text, std::vector<TermLocation>{at(first, first + 6), at(second, second + 6)}, fragments);
  ASSERT_EQ(fragments.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_LE(fragments[i].End - fragments[i].Start, 50u);
    const uint64_t term = i == 0 ? first : second;
    EXPECT_LE(fragments[i].Start, term);
    EXPECT_GE(fragments[i].End, term + 6);
  }
}

}  // namespace
}  // namespace nimbo::search
