/*
 * Tests WordSegmenter, which is driven by SeekToFirst, then Valid and Next, and reports each
 * segment's byte End, Text and Kind. The conformance test rebuilds each line of the Unicode
 * WordBreakTest file as UTF-8 and compares the expected boundary offsets with the segment ends;
 * the other tests compare whole segment lists with their kinds, including how invalid UTF-8 and
 * empty text come out.
 */
#include "analysis/segment/word_segmenter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/runes.h"

namespace nimbo::analysis::segment {
namespace {

// The conformance file of the installed Unicode data package.
constexpr const char* kWordBreakTest = "/usr/share/unicode/auxiliary/WordBreakTest.txt";

// Collects the byte offset where each segment ends, in order.
std::vector<size_t> segmentEnds(std::string_view text) {
  std::vector<size_t> ends;
  WordSegmenter seg(text);
  for (seg.SeekToFirst(); seg.Valid(); seg.Next()) ends.push_back(seg.End());
  return ends;
}

// Every line gives code points with "÷" (boundary) or "×" (none) between
// them; the segment ends must be exactly the boundaries after the start.
TEST(WordSegmenterTest, ConformsToUnicodeWordBreakTest) {
  std::ifstream in(kWordBreakTest);
  ASSERT_TRUE(in.good()) << "missing " << kWordBreakTest << " (Debian package unicode-data)";
  std::string line;
  int lines = 0, passed = 0;
  while (std::getline(in, line)) {
    line = line.substr(0, line.find('#'));
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    ++lines;
    std::istringstream fields(line);
    std::string field, text;
    std::vector<size_t> want;
    while (fields >> field) {
      if (field == "\xc3\xb7") {  // ÷
        // A boundary marks the byte length so far; the one before the first code point is the
        // start and is left out. E.g. "÷ 0061 × 0062 ÷ 0020 ÷" gives the text "ab " and the ends
        // {2, 3}.
        if (!text.empty()) want.push_back(text.size());
      } else if (field != "\xc3\x97") {  // ×
        // Any other field is a hexadecimal code point, appended in UTF-8.
        AppendRune(text, static_cast<char32_t>(std::strtoul(field.c_str(), nullptr, 16)));
      }
    }
    const std::vector<size_t> got = segmentEnds(text);
    if (got == want) {
      ++passed;
    } else {
      ADD_FAILURE() << "line: " << line;
    }
  }
  // A count this high shows the whole file was read, not a stray or empty one.
  EXPECT_GT(lines, 1800);
  EXPECT_EQ(passed, lines);
  std::cout << "WordBreakTest: " << passed << " of " << lines << " lines pass\n";
}

struct Seg {
  std::string text;
  SegmentKind kind;
  // Defaulted equality lets expected and actual segment lists be compared with EXPECT_EQ;
  // operator<< below prints them when they differ, the kind as its number.
  bool operator==(const Seg&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Seg& s) {
  return os << "{" << s.text << "," << static_cast<int>(s.kind) << "}";
}

std::vector<Seg> segments(std::string_view text) {
  std::vector<Seg> out;
  WordSegmenter seg(text);
  for (seg.SeekToFirst(); seg.Valid(); seg.Next()) out.push_back({std::string(seg.Text()), seg.Kind()});
  return out;
}

TEST(WordSegmenterTest, SegmentKinds) {
  using K = SegmentKind;
  EXPECT_EQ(segments("can't 3.14 1,000 abc123"),
            (std::vector<Seg>{{"can't", K::Letter},
                              {" ", K::None},
                              {"3.14", K::Number},
                              {" ", K::None},
                              {"1,000", K::Number},
                              {" ", K::None},
                              {"abc123", K::Letter}}));
  // Ideographs one by one; katakana grouped; hiragana one by one; Hangul a word.
  EXPECT_EQ(segments("\xe4\xb8\xad\xe6\x96\x87\xe3\x82\xab\xe3\x83\x8a\xe3\x81\x8b\xe3\x81\xaa\xed\x95\x9c\xea\xb8\x80"),
            (std::vector<Seg>{{"\xe4\xb8\xad", K::Ideographic},
                              {"\xe6\x96\x87", K::Ideographic},
                              {"\xe3\x82\xab\xe3\x83\x8a", K::Ideographic},
                              {"\xe3\x81\x8b", K::Ideographic},
                              {"\xe3\x81\xaa", K::Ideographic},
                              {"\xed\x95\x9c\xea\xb8\x80", K::Letter}}));
  // A carriage return before a line feed stays one segment.
  EXPECT_EQ(segments("_,!\r\n"),
            (std::vector<Seg>{{"_", K::None}, {",", K::None}, {"!", K::None}, {"\r\n", K::None}}));
}

TEST(WordSegmenterTest, InvalidBytesAreSegmentsOfTheirOwn) {
  using K = SegmentKind;
  // A lone 0xFF and the two bytes of a cut-off three-byte sequence each stand alone, and the
  // letters on either side are not joined across them.
  EXPECT_EQ(segments("ab\xff" "cd\xe2\x82"),
            (std::vector<Seg>{{"ab", K::Letter}, {"\xff", K::None}, {"cd", K::Letter}, {"\xe2", K::None},
                              {"\x82", K::None}}));
  EXPECT_TRUE(segments("").empty());
}

}  // namespace
}  // namespace nimbo::analysis::segment
