/*
 * Tests the analysed records: the text form of indexing option bits, TokenFrequencies merging,
 * interning and chaining of location runs, TermHash spreading every byte into both 32-bit halves,
 * and Size accounting.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "analysed/field_indexing_options.h"
#include "analysed/term_hash.h"
#include "analysed/token_frequencies.h"

namespace nimbo::analysed {
namespace {

TEST(FieldIndexingOptionsTest, TextForm) {
  const struct {
    uint32_t bits;
    std::string_view text;
  } cases[] = {
      {0, "FN"},
      {3, "INDEXED, STORE, FN"},
      {31, "INDEXED, STORE, TV, DV"},
      {16, ""},
      {12, "TV, DV, FN"},
  };
  // Bit 16 suppresses FN: without it FN comes last, so 0 prints only FN and 16 prints nothing.
  for (const auto& c : cases) EXPECT_EQ(FieldIndexingOptions(c.bits).String(), c.text) << c.bits;
  // 17 sets bits 16 and 1 but not 2, so the skip is reported and storing is not.
  EXPECT_TRUE(FieldIndexingOptions(17).SkipFreqNorm());
  EXPECT_FALSE(FieldIndexingOptions(17).IsStored());
}

// A term's locations as position@field[array positions]...
std::vector<std::string> Describe(const TokenFrequencies& tfs, std::string_view term) {
  std::vector<std::string> out;
  // Callers pass only terms present in tfs, since found is dereferenced directly.
  const auto found = tfs.Find(term);
  for (const TokenLocation l : found->Locations) {
    std::string d = std::to_string(l.Position) + "@" + std::string(l.Field);
    for (uint64_t p : l.ArrayPositions) d += "[" + std::to_string(p) + "]";
    out.push_back(d);
  }
  return out;
}

TEST(TokenFrequenciesTest, MergeAllAddsFrequenciesAndRelabelsLocations) {
  TokenFrequencies composite;
  const uint32_t mine = composite.Entry("a");
  composite.SetFrequency(mine, 1);
  const TokenLocation x{.Field = "x", .Start = 0, .End = 1, .Position = 1};
  composite.AppendLocations(mine, std::span(&x, 1));

  TokenFrequencies field;
  const uint32_t shared = field.Entry("a");
  field.SetFrequency(shared, 2);
  const std::vector<uint64_t> at{7, 1};
  const std::vector<TokenLocation> locations{{.ArrayPositions = at, .Start = 5, .End = 6, .Position = 3},
                                             {.Start = 9, .End = 10, .Position = 5}};
  field.AppendLocations(shared, locations);
  field.SetFrequency(field.Entry("b"), 1);

  // Merging the same field under two names adds its frequency twice, 1 + 2 + 2 = 5 for "a", and
  // appends its locations relabelled body then title after composite's own.
  composite.MergeAll("body", field);
  composite.MergeAll("title", field);
  const auto a = composite.Find("a");
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(a->Frequency(), 5u);
  EXPECT_EQ(Describe(composite, "a"),
            (std::vector<std::string>{"1@x", "3@body[7][1]", "5@body", "3@title[7][1]", "5@title"}));
  const auto b = composite.Find("b");
  ASSERT_TRUE(b.has_value());
  // "b" is new to composite and gets frequency 1 + 1 = 2 with no locations, as the field had none
  // for it.
  EXPECT_EQ(b->Term, "b");
  EXPECT_EQ(b->Frequency(), 2u);
  EXPECT_TRUE(b->Locations.empty());
  // The merged-from object is not changed.
  EXPECT_EQ(Describe(field, "a"), (std::vector<std::string>{"3@[7][1]", "5@"}));
  EXPECT_FALSE(composite.Find("c").has_value());
}

TEST(TokenFrequenciesTest, InternsManyTermsAndKeepsAppendedRunsInOrder) {
  TokenFrequencies tfs;
  // Enough terms to grow the lookup table several times.
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(tfs.Entry("t" + std::to_string(i)), static_cast<uint32_t>(i));
  EXPECT_EQ(tfs.Entry("t500"), 500u);
  // Runs of one term separated by another term's locations are chained.
  const uint32_t t1 = tfs.Entry("t1"), t2 = tfs.Entry("t2");
  // Positions 3 and 6 go to t2, the rest to t1, so t1's locations arrive as runs 1–2 and 4–5 split
  // by t2's.
  for (int64_t p = 1; p <= 6; ++p) {
    const TokenLocation l{.Position = p};
    tfs.AppendLocations(p % 3 == 0 ? t2 : t1, std::span(&l, 1));
  }
  EXPECT_EQ(Describe(tfs, "t1"), (std::vector<std::string>{"1@", "2@", "4@", "5@"}));
  EXPECT_EQ(Describe(tfs, "t2"), (std::vector<std::string>{"3@", "6@"}));
  // ForEach walks the same chain.
  std::vector<int64_t> positions;
  tfs.At(t1).Locations.ForEach([&](const TokenLocation& l) { positions.push_back(l.Position); });
  EXPECT_EQ(positions, (std::vector<int64_t>{1, 2, 4, 5}));
  uint32_t seen = 0;
  // Iteration yields terms in index order, t0 through t999.
  for (const TokenFreq term : tfs) EXPECT_EQ(term.Term, "t" + std::to_string(seen++));
  EXPECT_EQ(seen, 1000u);
}

// Tables of terms index by the hash's low bits and compare tags of its high
// ones: a byte that either half ignored would send every term differing
// only there to the same slot. Each length reads its bytes differently.
TEST(TermHashTest, EveryByteChangesBothHalves) {
  for (size_t len = 0; len <= 20; ++len) {
    const std::string base(len, 'a');
    std::set<uint32_t> lows, highs;
    for (size_t at = 0; at < len; ++at) {
      std::string term = base;
      term[at] = 'b';
      const uint64_t h = TermHash(term);
      lows.insert(static_cast<uint32_t>(h));
      highs.insert(static_cast<uint32_t>(h >> 32));
    }
    const uint64_t h = TermHash(base);
    lows.insert(static_cast<uint32_t>(h));
    highs.insert(static_cast<uint32_t>(h >> 32));
    // len + 1 distinct values means the base and every one-byte variant differ in this half; at
    // len 0 only the base is hashed.
    EXPECT_EQ(lows.size(), len + 1) << "length " << len;
    EXPECT_EQ(highs.size(), len + 1) << "length " << len;
  }
  // The length counts too: a term and the same bytes cut short differ.
  EXPECT_NE(TermHash(std::string_view("ab\0", 3)), TermHash("ab"));
}

TEST(TokenFrequenciesTest, SizeGrowsWithTermsAndLocations) {
  TokenFrequencies empty;
  TokenFrequencies one;
  const uint32_t abc = one.Entry("abc");
  // The first term adds exactly 16 + 8 + 3 bytes beyond its entry's own Size to the table's total.
  EXPECT_EQ(one.Size() - empty.Size(), 16 + 8 + 3 + one.Find("abc")->Size());
  const uint64_t before = one.Find("abc")->Size();
  const std::vector<uint64_t> positions{4};
  const TokenLocation l{.ArrayPositions = positions};
  one.AppendLocations(abc, std::span(&l, 1));
  // Appending one location with one array position grows the entry by a default location's Size
  // plus 8 bytes.
  EXPECT_EQ(one.Find("abc")->Size() - before, TokenLocation{}.Size() + 8);
}

}  // namespace
}  // namespace nimbo::analysed
