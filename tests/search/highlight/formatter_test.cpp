// Ordering and merging term locations, and writing fragments with marks.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/highlight/ansi_fragment_formatter.h"
#include "search/highlight/html_fragment_formatter.h"
#include "search/highlight/term_location.h"

namespace nimbo::search {
namespace {

// Shared array-position vectors that at() and the cases hold by reference; kNoArray is for a value
// not inside an array.
const std::vector<uint64_t> kNoArray;
const std::vector<uint64_t> kFirst{0};
const std::vector<uint64_t> kSecond{1};

// Every location gets term "t" and Pos 1, so only offsets and array positions vary between cases.
TermLocation at(uint64_t start, uint64_t end, const std::vector<uint64_t>& array = kNoArray) {
  return {.Term = "t", .ArrayPositions = array, .Pos = 1, .Start = start, .End = end};
}

// A comparable copy of a location's offsets and array positions, with a defaulted == so whole
// lists can be checked with EXPECT_EQ.
struct Span {
  uint64_t start, end;
  std::vector<uint64_t> array;
  bool operator==(const Span&) const = default;
};

std::vector<Span> spans(const TermLocations& locations) {
  std::vector<Span> out;
  for (const auto& l : locations) out.push_back({l.Start, l.End, {l.ArrayPositions.begin(), l.ArrayPositions.end()}});
  return out;
}

TEST(TermLocationTest, OrderedByArrayPositionsThenStartAndMergedWhereTheyOverlap) {
  TermLocationMap terms;
  terms.AddLocation("x", {.Pos = 5, .Start = 20, .End = 21, .ArrayPositions = {}});
  terms.AddLocation("bcd", {.Pos = 2, .Start = 1, .End = 4, .ArrayPositions = {}});
  terms.AddLocation("z", {.Pos = 1, .Start = 0, .End = 2, .ArrayPositions = {1}});
  terms.AddLocation("ab", {.Pos = 1, .Start = 0, .End = 2, .ArrayPositions = {}});
  terms.AddLocation("long", {.Pos = 3, .Start = 10, .End = 15, .ArrayPositions = {}});
  terms.AddLocation("in", {.Pos = 4, .Start = 11, .End = 12, .ArrayPositions = {}});
  terms.AddLocation("y", {.Pos = 1, .Start = 0, .End = 1, .ArrayPositions = {0, 3}});
  TermLocations ordered;
  // Locations come out sorted by array positions first, the empty list before {0, 3} before {1},
  // then by Start, whatever the term or insertion order.
  OrderTermLocations(terms, ordered);
  EXPECT_EQ(spans(ordered), (std::vector<Span>{{0, 2, {}},
                                               {1, 4, {}},
                                               {10, 15, {}},
                                               {11, 12, {}},
                                               {20, 21, {}},
                                               {0, 1, {0, 3}},
                                               {0, 2, {1}}}));
  // (0,2) and (1,4) overlap and join into (0,4); (11,12) lies inside (10,15) and is dropped; (0,1)
  // and (0,2) overlap by offset but differ in array positions, so they stay apart.
  MergeOverlapping(ordered);
  // A location inside a longer one leaves the longer one whole.
  EXPECT_EQ(spans(ordered), (std::vector<Span>{{0, 4, {}}, {10, 15, {}}, {20, 21, {}}, {0, 1, {0, 3}}, {0, 2, {1}}}));
}

// Offsets index the unescaped text: (0,1) covers "1" and (8,11) the quoted x, so escaping '<', '&'
// and both quotes in HTML does not move them, and the marks themselves are not escaped.
TEST(FragmentFormatterTest, HtmlEscapesInsideAndOutsideTheMarksAnsiLeavesTheText) {
  const std::string text = R"(1 < 2 & "x" 'y')";
  const Fragment fragment{.Orig = text, .ArrayPositions = {}, .Start = 0, .End = text.size(), .Score = 0};
  const TermLocations locations{at(0, 1), at(8, 11)};
  std::string html;
  HtmlFragmentFormatter("<mark>", "</mark>").Format(fragment, locations, html);
  EXPECT_EQ(html, "<mark>1</mark> &lt; 2 &amp; <mark>&#34;x&#34;</mark> &#39;y&#39;");
  std::string ansi;
  // The ANSI formatter wraps each mark in the escape codes shown and copies the text between marks
  // unchanged.
  AnsiFragmentFormatter(std::string(AnsiFragmentFormatter::kDefaultColor)).Format(fragment, locations, ansi);
  EXPECT_EQ(ansi, "\x1b[43m1\x1b[0m < 2 & \x1b[43m\"x\"\x1b[0m 'y'");
}

TEST(FragmentFormatterTest, WhichLocationsAreMarked) {
  const HtmlFragmentFormatter brackets("[", "]");
  struct Case {
    const char* name;
    std::string text;
    uint64_t start, end;
    // A reference into the namespace-scope vectors, which outlive the cases array.
    const std::vector<uint64_t>& array;
    TermLocations locations;
    std::string expected;
  } cases[] = {
      {"only the fragment's array element", "red fox", 0, 7, kFirst, {at(0, 3, kFirst), at(4, 7, kSecond)}, "[red] fox"},
      {"a location before the fragment is skipped", "one two three", 4, 13, kNoArray, {at(0, 3), at(8, 13)},
       "two [three]"},
      {"one running past the end is left out", "one two three", 0, 7, kNoArray, {at(0, 3), at(4, 9)}, "[one] two"},
      {"a location starting inside the previous mark is skipped", "abcdef", 0, 6, kNoArray, {at(0, 3), at(2, 5)},
       "[abc]def"},
      {"marks never split a character", "é é", 0, 5, kNoArray, {at(1, 2), at(3, 5)}, "é [é]"},
      {"only the fragment's part of the text", "one two three", 4, 7, kNoArray, {at(4, 7)}, "[two]"},
  };
  for (const auto& c : cases) {
    const Fragment fragment{.Orig = c.text, .ArrayPositions = c.array, .Start = c.start, .End = c.end, .Score = 0};
    std::string out;
    // The cases show the rules: only locations with the fragment's array positions count; one
    // starting before the fragment's Start or ending past its End is dropped, not cut; one
    // starting inside the previous mark is skipped; and in "é é", where each é takes two bytes,
    // (1,2) starts inside a character and is skipped while (3,5) is marked.
    brackets.Format(fragment, c.locations, out);
    EXPECT_EQ(out, c.expected) << c.name;
  }
}

}  // namespace
}  // namespace nimbo::search
