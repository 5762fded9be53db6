// The "asciifolding" filter against the published folding table (a copy is
// testdata/ascii-folding.tsv): every listed character folds to its listed
// text, and every other scalar value of the Basic Multilingual Plane, as
// well as a sample beyond it, passes through unchanged.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "analysis/char/ascii_folding_filter.h"
#include "analysis/runes.h"

namespace nimbo::analysis::charfilter {
namespace {

// Scalar value -> folded text, from lines "HEX<TAB>text" in which "\\"
// stands for one backslash.
std::map<char32_t, std::string> readTable() {
  std::ifstream in(NIMBO_FOLDING_TABLE);
  std::map<char32_t, std::string> table;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line.front() == '#') continue;
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    std::string folded = line.substr(tab + 1);
    for (size_t at = folded.find("\\\\"); at != std::string::npos; at = folded.find("\\\\", at + 1)) {
      folded.erase(at, 1);
    }
    table.emplace(static_cast<char32_t>(std::stoul(line.substr(0, tab), nullptr, 16)), std::move(folded));
  }
  return table;
}

std::string utf8(char32_t c) {
  std::string out;
  AppendRune(out, c);
  return out;
}

std::string hex(char32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

class AsciiFoldingConformanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table_ = readTable();
    ASSERT_GT(table_.size(), 1000u) << "cannot read " << NIMBO_FOLDING_TABLE;
  }
  std::string fold(std::string text) const { return filter_.Filter(std::move(text)); }

  AsciiFoldingFilter filter_;
  std::map<char32_t, std::string> table_;
};

TEST_F(AsciiFoldingConformanceTest, EveryListedCharacterFoldsToItsText) {
  int mismatches = 0;
  for (const auto& [c, folded] : table_) {
    // Between ASCII neighbours, so that a fold spilling into them shows.
    const std::string got = fold("<" + utf8(c) + ">");
    if (got != "<" + folded + ">" && ++mismatches <= 10) {
      ADD_FAILURE() << hex(c) << " folds to " << got << ", the table says " << folded;
    }
  }
  EXPECT_EQ(mismatches, 0) << "of " << table_.size() << " listed characters";

  // All of them in one text: renderings of one to four bytes replace
  // characters of two and three.
  std::string text, want;
  for (const auto& [c, folded] : table_) {
    text += utf8(c);
    want += folded;
  }
  EXPECT_EQ(fold(text), want);
}

TEST_F(AsciiFoldingConformanceTest, EveryUnlistedCharacterPassesUnchanged) {
  int mismatches = 0;
  auto check = [&](char32_t c) {
    if (table_.contains(c)) return;
    const std::string text = utf8(c);
    const std::string got = fold(text);
    if (got != text && ++mismatches <= 10) ADD_FAILURE() << hex(c) << " folds to " << got;
  };
  for (char32_t c = 0; c <= 0xFFFF; ++c) {
    if (c < 0xD800 || c > 0xDFFF) check(c);
  }
  // Beyond the BMP nothing folds, not even the letters whose compatibility
  // decomposition is ASCII (mathematical A, squared A, tag A).
  for (char32_t c : {0x10000, 0x1D400, 0x1D7CE, 0x1F130, 0x1F600, 0xE0041, 0x10FFFF}) check(c);
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace nimbo::analysis::charfilter
