/*
 * Tests the field dictionaries of a snapshot reader and the bound helpers behind them. A
 * dictionary walks every segment's terms as one sorted list and sums a term's counts across
 * segments. A prefix or an inclusive range end is turned into an exclusive upper key. The fixture
 * builds three segments, one with a deleted document, and fills them with terms that sit on either
 * side of those keys.
 */
#include "index/tessel/index_snapshot_field_dict.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "index/tessel/field_dict_bounds.h"
#include "snapshot_fixture.h"

namespace nimbo::tessel::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;
using namespace std::literals;

// A prefix bound drops trailing 0xFF bytes and increments the last byte left, so "a\xFF" gives
// "b". When nothing is left, as with "\xFF\xFF", it is empty, meaning no upper bound. A range end
// whose last byte is 0xFF instead gets a zero byte appended, so nothing that extends it stays
// below it.
TEST(FieldDictBounds, PrefixIncrementAndRangeEnd) {
  const struct {
    std::string_view in;
    std::string_view prefixBound;
    std::string_view rangeBound;
  } cases[] = {
      {"", "", ""},
      {"b", "c", "c"},
      {"ab", "ac", "ac"},
      {"a\xFF", "b", "a\xFF\x00"sv},
      {"\xFF\xFF", "", "\xFF\xFF\x00"sv},
      {"a\xFF\xFF", "b", "a\xFF\xFF\x00"sv},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IncrementPrefix(c.in), c.prefixBound) << c.in;
    EXPECT_EQ(RangeEndBound(c.in), c.rangeBound) << c.in;
  }
}

class FieldDictTest : public SnapshotTest {
 protected:
  void SetUp() override {
    // "dup" in two segments, counted 2 and 3; "gone" only in a deleted
    // document (dictionaries still list it).
    snapshot_ = SnapshotOf({
        SegmentOf({{"1", "dup b"}, {"2", "dup ba"}, {"3", "a\xFF"}}),
        SegmentOf({{"4", "dup bz c"}, {"5", "dup"}, {"6", "dup a\xFF\x01"}, {"7", "gone"}}, {3}),
        SegmentOf({{"8", "\xFF\xFF"}, {"9", "\xFF\xFF\x01 fuzzy"}}),
    });
    reader_ = index::IndexReaderHandle(std::make_unique<IndexSnapshotReader>(snapshot_));
  }

  // Takes the result by value so a reader call can be passed straight in. On an error it reports
  // the message and returns an empty list, so the expectations that follow still run.
  std::vector<std::string> Walk(Result<std::unique_ptr<index::FieldDict>> dict) {
    EXPECT_TRUE(dict) << dict.error().message();
    if (!dict) return {};
    return Terms(**dict);
  }

  std::shared_ptr<IndexSnapshot> snapshot_;
  index::IndexReaderHandle reader_;
};

TEST_F(FieldDictTest, MergesSegmentsSummingCounts) {
  auto dict = reader_->FieldDictAll("body");
  ASSERT_TRUE(dict);
  // Terms come in bytewise order, so those starting with 0xFF sort last.
  EXPECT_THAT(Entries(**dict), ElementsAre(Pair("a\xFF", 1), Pair("a\xFF\x01", 1), Pair("b", 1), Pair("ba", 1),
                                          Pair("bz", 1), Pair("c", 1), Pair("dup", 5), Pair("fuzzy", 1),
                                          Pair("gone", 1), Pair("\xFF\xFF", 1), Pair("\xFF\xFF\x01", 1)));
  // A field that no segment has gives an empty dictionary, not an error.
  EXPECT_THAT(Walk(reader_->FieldDictAll("no field")), IsEmpty());
}

TEST_F(FieldDictTest, RangeIncludesTheEndTermAndWhatBeginsWithIt) {
  // The end "b" becomes the exclusive key "c", so the terms that extend "b" are in too.
  EXPECT_THAT(Walk(reader_->FieldDictRange("body", "b", "b")), ElementsAre("b", "ba", "bz"));
  EXPECT_THAT(Walk(reader_->FieldDictRange("body", "ba", "c")), ElementsAre("ba", "bz", "c"));
  // A last byte of 0xFF: bound 61 FF 00, so 61 FF 01 is out.
  EXPECT_THAT(Walk(reader_->FieldDictRange("body", "", "a\xFF")), ElementsAre("a\xFF"));
  // An empty end means no upper bound, so the walk runs to the last term.
  EXPECT_THAT(Walk(reader_->FieldDictRange("body", "gone", "")),
              ElementsAre("gone", "\xFF\xFF", "\xFF\xFF\x01"));
}

TEST_F(FieldDictTest, PrefixBoundedByTheIncrementedPrefix) {
  EXPECT_THAT(Walk(reader_->FieldDictPrefix("body", "b")), ElementsAre("b", "ba", "bz"));
  EXPECT_THAT(Walk(reader_->FieldDictPrefix("body", "a\xFF")), ElementsAre("a\xFF", "a\xFF\x01"));
  // Here the incremented prefix is empty, so the walk has no upper key; these terms are the last
  // in the dictionary anyway.
  EXPECT_THAT(Walk(reader_->FieldDictPrefix("body", "\xFF\xFF")), ElementsAre("\xFF\xFF", "\xFF\xFF\x01"));
  EXPECT_THAT(Walk(reader_->FieldDictPrefix("body", "x")), IsEmpty());
}

TEST_F(FieldDictTest, RegexpAndFuzzyMatchWholeTerms) {
  auto* regexp = dynamic_cast<index::IndexReaderRegexp*>(reader_.get());
  ASSERT_NE(regexp, nullptr);
  // A pattern must match the whole term: "u" below finds nothing even though "dup" contains it.
  EXPECT_THAT(Walk(regexp->FieldDictRegexp("body", "b.*")), ElementsAre("b", "ba", "bz"));
  EXPECT_THAT(Walk(regexp->FieldDictRegexp("body", "(d|g)[a-z]+")), ElementsAre("dup", "gone"));
  EXPECT_THAT(Walk(regexp->FieldDictRegexp("body", "(?i)DUP")), ElementsAre("dup"));
  EXPECT_THAT(Walk(regexp->FieldDictRegexp("body", "u")), IsEmpty());
  // A pattern that does not parse comes back as an error result, not as an empty dictionary.
  EXPECT_THAT(regexp->FieldDictRegexp("body", "a(").error().message(), ::testing::HasSubstr("missing"));

  auto* fuzzy = dynamic_cast<index::IndexReaderFuzzy*>(reader_.get());
  ASSERT_NE(fuzzy, nullptr);
  // The count is an edit distance, and "fuzyz" shows a swap of two neighbours counting as one
  // edit.
  EXPECT_THAT(Walk(fuzzy->FieldDictFuzzy("body", "dop", 1, "")), ElementsAre("dup"));
  EXPECT_THAT(Walk(fuzzy->FieldDictFuzzy("body", "fuzyz", 1, "")), ElementsAre("fuzzy"));  // a transposition
  EXPECT_THAT(Walk(fuzzy->FieldDictFuzzy("body", "bx", 1, "")), ElementsAre("b", "ba", "bz"));
  // The last argument is a prefix that every match must start with, so "c" drops out although it
  // is within two edits.
  EXPECT_THAT(Walk(fuzzy->FieldDictFuzzy("body", "cx", 2, "b")), ElementsAre("b", "ba", "bz"));
  EXPECT_THAT(Walk(fuzzy->FieldDictFuzzy("body", "cx", 2, "")), ElementsAre("b", "ba", "bz", "c"));
  // Only the values 1 and 2 work in the calls above; 0 and 3 are both rejected.
  for (const int fuzziness : {0, 3}) {
    EXPECT_EQ(fuzzy->FieldDictFuzzy("body", "dup", fuzziness, "").error().message(),
              "fuzziness exceeds the max limit");
  }
}

TEST_F(FieldDictTest, ContainsAsksEverySegment) {
  auto* capable = dynamic_cast<index::IndexReaderContains*>(reader_.get());
  ASSERT_NE(capable, nullptr);
  auto contains = capable->FieldDictContains("body");
  ASSERT_TRUE(contains);
  // "c" and "fuzzy" live in different segments, so a single dictionary could not answer both.
  EXPECT_TRUE(*(*contains)->Contains("c"));
  EXPECT_TRUE(*(*contains)->Contains("fuzzy"));
  EXPECT_FALSE(*(*contains)->Contains("cz"));
}

}  // namespace
}  // namespace nimbo::tessel::testing
