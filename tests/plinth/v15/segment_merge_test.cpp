// Merging: renumbering around dropped documents, fields present in only
// some inputs, outputs with nothing left, cancellation, and the 1-hit
// values only merged segments contain.

#include <fmt/core.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stop_token>
#include <string>
#include <vector>

#include "corpus.h"
#include "fake_document.h"
#include "plinth/v15/doc_value_index.h"
#include "plinth/v15/file_segment.h"
#include "plinth/v15/footer.h"
#include "plinth/v15/one_hit.h"
#include "plinth/v15/plugin.h"
#include "plinth/v15/segment_base.h"
#include "segment/segment_errors.h"
#include "segment_fixture.h"
#include "segment_model.h"

namespace nimbo::plinth::v15 {
namespace {

using segment::kDropped;
using testing::Docs;
using testing::FakeDocument;
using testing::FieldDef;
using testing::kDocValues;
using testing::kIndexed;
using testing::kStored;
using testing::Model;

// Merge always writes to "out.seg" in the temporary directory. A test that keeps a merged segment
// and then merges again must rename the file first, as OneHitValuesCarryOverRenumbered does.
class SegmentMergeTest : public testing::SegmentFixture {
 protected:
  // Merges into a file and opens it.
  std::shared_ptr<segment::Segment> Merge(const std::vector<std::shared_ptr<segment::Segment>>& inputs,
                                          const std::vector<const Roaring*>& drops, segment::MergeResult* result) {
    // The empty stop token means the merge cannot be cancelled, and the null reporter means no
    // byte counts are reported.
    auto merged = plugin_.Merge(inputs, drops, File("out.seg"), {}, nullptr);
    EXPECT_TRUE(merged) << merged.error().message();
    if (!merged) return nullptr;
    *result = std::move(*merged);
    auto opened = plugin_.Open(File("out.seg"));
    EXPECT_TRUE(opened) << opened.error().message();
    return opened ? *opened : nullptr;
  }
};

// Makes one document per pair. Each has the single indexed and stored field "f" whose stored value
// is the id and whose terms are the pair's TermDefs.
Docs Plain(const std::vector<std::pair<std::string, std::vector<testing::TermDef>>>& docs) {
  Docs out;
  for (const auto& [id, terms] : docs) {
    out.push_back(std::make_unique<FakeDocument>(
        id, std::vector<FieldDef>{{"f", kIndexed | kStored, 't', id, {}, 4, terms}}));
  }
  return out;
}

TEST_F(SegmentMergeTest, RenumbersAroundDropsAcrossDifferentFields) {
  // Different field lists: postings and stored values are re-encoded.
  Docs kinds = testing::KindsCorpus();
  Docs dense = testing::DenseCorpus(1500, "dense");
  Docs more = testing::DenseCorpus(40, "more");
  auto a = Build(kinds), b = Build(dense), c = Build(more);
  // The first argument of bitmapOf is the count, so this is the set {1}.
  Roaring drop_a = Roaring::bitmapOf(1, 1);
  Roaring drop_b;
  for (uint32_t d : {0u, 7u, 1024u, 1499u}) drop_b.add(d);
  segment::MergeResult result;
  auto merged = Merge({a, b, c}, {&drop_a, &drop_b, nullptr}, &result);
  ASSERT_NE(merged, nullptr);

  ASSERT_EQ(result.newDocNums.size(), 3u);
  // Input a has 4 documents; dropping document 1 moves 2 and 3 down to 1 and 2, leaving 3 live
  // documents ahead of b.
  EXPECT_EQ(result.newDocNums[0], (std::vector<uint64_t>{0, kDropped, 1, 2}));
  EXPECT_EQ(result.newDocNums[1][0], kDropped);
  EXPECT_EQ(result.newDocNums[1][1], 3u);
  // Documents 1 to 6 of b become 3 to 8, document 7 is dropped, so document 8 becomes 9.
  EXPECT_EQ(result.newDocNums[1][8], 9u);
  EXPECT_EQ(result.newDocNums[1][1499], kDropped);
  // c starts after a's 3 live documents and b's 1500 minus its 4 dropped: 3 + 1496 = 1499.
  EXPECT_EQ(result.newDocNums[2].front(), 3u + 1500 - 4);

  const Model ma = testing::ModelOf(kinds), mb = testing::ModelOf(dense), mc = testing::ModelOf(more);
  // The expected content is the input models merged with the same drops, compared against the
  // reopened output file.
  testing::ExpectSegmentMatches(*merged, testing::MergedModel({&ma, &mb, &mc}, {&drop_a, &drop_b, nullptr}));
}

TEST_F(SegmentMergeTest, SameFieldsWithDropsCopiesEntryBytes) {
  Docs x = testing::DenseCorpus(2100, "x");
  Docs y = testing::DenseCorpus(700, "y");
  auto a = Build(x), b = Build(y);
  Roaring drop_b;
  // Drops 0, 3, ..., 699, which is 234 of y's 700 documents. x keeps its numbers 0 to 2099, and
  // y's survivors are renumbered from 2100 around the gaps.
  for (uint32_t d = 0; d < 700; d += 3) drop_b.add(d);
  segment::MergeResult result;
  auto merged = Merge({a, b}, {nullptr, &drop_b}, &result);
  ASSERT_NE(merged, nullptr);
  const Model mx = testing::ModelOf(x), my = testing::ModelOf(y);
  testing::ExpectSegmentMatches(*merged, testing::MergedModel({&mx, &my}, {nullptr, &drop_b}));
}

TEST_F(SegmentMergeTest, AllDroppedLeavesTheFieldsAndNoDocuments) {
  Docs kinds = testing::KindsCorpus();
  auto a = Build(kinds);
  Roaring all;
  // addRange is half-open, so this drops documents 0 to 3, all four of the input.
  all.addRange(0, 4);
  segment::MergeResult result;
  auto merged = Merge({a}, {&all}, &result);
  ASSERT_NE(merged, nullptr);
  EXPECT_EQ(result.newDocNums[0], std::vector<uint64_t>(4, kDropped));
  const auto& fs = static_cast<FileSegment&>(*merged);
  // With no documents left, the stored index offset and every dictionary location are 0 and doc
  // values are absent, yet the field list matches the input's.
  EXPECT_EQ(fs.Count(), 0u);
  EXPECT_EQ(fs.Fields(), a->Fields());
  EXPECT_EQ(fs.layout().storedIndexOffset, 0u);
  EXPECT_EQ(fs.layout().docValueOffset, kAbsent);
  for (uint64_t f = 0; f < fs.Fields().size(); ++f) EXPECT_EQ(fs.DictLocation(f), 0u);
  auto dict = merged->Dictionary("title");
  ASSERT_TRUE(dict);
  auto list = (*dict)->PostingsList("hello", nullptr, nullptr);
  ASSERT_TRUE(list);
  // A term the input held still resolves, to an empty list rather than an error.
  EXPECT_EQ((*list)->Count(), 0u);
}

TEST_F(SegmentMergeTest, ClosingGivesUpAndLeavesNoFile) {
  Docs docs = testing::DenseCorpus(100);
  auto a = Build(docs);
  std::stop_source closing;
  // Stop is requested before the merge starts, so it must return the closed error and leave no
  // output file.
  closing.request_stop();
  std::vector<std::shared_ptr<segment::Segment>> inputs{a};
  auto merged = plugin_.Merge(inputs, {}, File("closed.seg"), closing.get_token(), nullptr);
  ASSERT_FALSE(merged);
  EXPECT_TRUE(segment::IsClosed(merged.error()));
  EXPECT_EQ(merged.error().message(), "index closed");
  EXPECT_FALSE(std::filesystem::exists(File("closed.seg")));
}

// Makes one document per id with the single field "n", indexed and with doc values, holding just
// the term "x" + id.
Docs WithDocValues(const std::vector<std::string>& ids) {
  Docs out;
  for (const std::string& id : ids) {
    out.push_back(std::make_unique<FakeDocument>(
        id, std::vector<FieldDef>{{"n", kIndexed | kDocValues, 'n', "", {}, 1, {{"x" + id, 1, {}}}}}));
  }
  return out;
}

// Damaged doc-value entry lists, merged both through the chunk-by-chunk
// path (another input first, so the chunk does not start the merged one)
// and through the whole-chunk copy (the damaged segment alone): the merge
// fails naming the file and leaves nothing, where it used to abort in the
// coder or write documents past the count.
TEST_F(SegmentMergeTest, DamagedDocValueChunksFailNamingTheFile) {
  Docs three = WithDocValues({"0", "1", "2"});
  Docs one = WithDocValues({"9"});
  auto good = Build(one);
  auto built = Build(three);
  // Three values "x<id>\xff" make chunk 0 the entry list 03 00 03 01 06
  // 02 09: the documents' numbers lie at offsets 1, 3 and 5.
  struct Case {
    const char* what;
    size_t at;
    uint8_t doc;
    bool alone;
    const char* error;
  };
  const Case cases[] = {
      {"out of order, walked", 1, 2, false, "doc values: chunk 0 lists documents out of order or of other chunks"},
      {"past the count, walked", 5, 5, false,
       "doc values of field 'n': document 5 not below the segment's 3 documents"},
      {"past the count, copied", 5, 5, true,
       "doc values of field 'n': document 5 not below the segment's 3 documents"},
  };
  for (const Case& c : cases) {
    const std::string path = File("damaged.seg");
    // Each round persists again, and the byte check below confirms the entry list is undamaged
    // before this case changes one byte.
    ASSERT_TRUE(dynamic_cast<segment::UnpersistedSegment&>(*built).Persist(path));
    {
      auto opened = FileSegment::Open(path);
      ASSERT_TRUE(opened) << opened.error().message();
      std::vector<DocValueArea> areas;
      // areas[1].start is where chunk 0's entry list begins, as the byte comparison right after it
      // confirms.
      ASSERT_TRUE(ReadDocValueIndex((*opened)->mem(), (*opened)->layout().docValueOffset, 2, &areas));
      std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
      f.seekg(static_cast<std::streamoff>(areas[1].start));
      std::vector<char> list(7);
      f.read(list.data(), 7);
      ASSERT_EQ(std::vector<char>(list.begin(), list.end()), (std::vector<char>{3, 0, 3, 1, 6, 2, 9})) << c.what;
      // Writing 2 at offset 1 makes the documents 2, 1, 2, which are out of order. Writing 5 at
      // offset 5 makes them 0, 1, 5, and 5 is not below the segment's 3 documents.
      f.seekp(static_cast<std::streamoff>(areas[1].start + c.at));
      f.put(static_cast<char>(c.doc));
    }
    auto damaged = plugin_.Open(path);
    ASSERT_TRUE(damaged) << damaged.error().message();
    std::vector<std::shared_ptr<segment::Segment>> inputs{*damaged};
    // Putting the one-document segment first means the damaged chunk does not start the merged
    // chunk, so it is walked entry by entry; alone it takes the whole-chunk copy.
    if (!c.alone) inputs.insert(inputs.begin(), good);
    auto merged = plugin_.Merge(inputs, {}, File("out.seg"), {}, nullptr);
    ASSERT_FALSE(merged) << c.what;
    // The error is prefixed with the damaged input's path, not the output's.
    EXPECT_EQ(merged.error().message(), fmt::format("segment file {}: {}", path, c.error)) << c.what;
    // Whichever path failed, no partial output file may remain.
    EXPECT_FALSE(std::filesystem::exists(File("out.seg"))) << c.what;
  }
}

// A segment of some other format: nothing of it may be read.
class ForeignSegment final : public segment::Segment {
 public:
  uint64_t Count() const override { return 1; }
  Result<std::unique_ptr<segment::TermDictionary>> Dictionary(std::string_view) override { return unread(); }
  Result<std::optional<std::string_view>> DocID(uint64_t) const override { return unread(); }
  Result<Roaring> DocNumbers(std::span<const std::string>) override { return unread(); }
  const std::vector<std::string>& Fields() const override { return fields_; }
  uint64_t Size() const override { return 0; }
  Status VisitStoredFields(uint64_t, const segment::StoredFieldValueVisitor&) const override { return unread(); }

 private:
  // Every reading method returns through here, so any read of the foreign segment records a test
  // failure even though the merge is then expected to fail.
  static std::unexpected<Error> unread() {
    ADD_FAILURE() << "a foreign segment was read";
    return Fail("foreign segment read");
  }
  std::vector<std::string> fields_{"f"};
};

TEST_F(SegmentMergeTest, RefusesInputsItCannotMergeBeforeWritingAnything) {
  Docs docs = testing::DenseCorpus(10);
  auto ours = Build(docs);
  std::vector<std::shared_ptr<segment::Segment>> foreign{ours, std::make_shared<ForeignSegment>()};
  auto merged = plugin_.Merge(foreign, {}, File("foreign.seg"), {}, nullptr);
  ASSERT_FALSE(merged);
  // The message must also name the offending type, checked just below.
  EXPECT_TRUE(merged.error().message().starts_with("oops, unexpected segment type: ")) << merged.error().message();
  EXPECT_NE(merged.error().message().find("ForeignSegment"), std::string::npos) << merged.error().message();
  EXPECT_FALSE(std::filesystem::exists(File("foreign.seg")));

  std::vector<std::shared_ptr<segment::Segment>> two{ours, ours};
  const Roaring none;
  const std::vector<const Roaring*> oneDropSet{&none};
  merged = plugin_.Merge(two, oneDropSet, File("drops.seg"), {}, nullptr);
  ASSERT_FALSE(merged);
  // Drop sets, when given, must match the inputs one for one; the empty list passed in other tests
  // means no drops at all.
  EXPECT_EQ(merged.error().message(), "merge: 1 drop sets for 2 segments");
  EXPECT_FALSE(std::filesystem::exists(File("drops.seg")));
}

TEST_F(SegmentMergeTest, ReportsEveryByteWritten) {
  // Sums every reported amount. The total must equal both the merge's bytesWritten and the
  // output's size on disk, so no write goes unreported or is counted twice.
  struct Counter final : segment::StatsReporter {
    uint64_t n = 0;
    void ReportBytesWritten(uint64_t bytes) override { n += bytes; }
  } counter;
  Docs docs = testing::DenseCorpus(300);
  auto a = Build(docs);
  std::vector<std::shared_ptr<segment::Segment>> inputs{a};
  auto merged = plugin_.Merge(inputs, {}, File("counted.seg"), {}, &counter);
  ASSERT_TRUE(merged);
  EXPECT_EQ(counter.n, merged->bytesWritten);
  EXPECT_EQ(counter.n, std::filesystem::file_size(File("counted.seg")));
}

TEST_F(SegmentMergeTest, SingleHitTermsBecomeOneHitValues) {
  // "once" ends up in one live document, once, without locations: a 1-hit
  // value. "twice" has frequency 2 and keeps a postings record. "three"
  // is in three documents.
  Docs docs = Plain({{"a", {{"once", 1, {}}, {"three", 1, {}}}},
                     {"b", {{"once", 1, {}}, {"twice", 2, {}}, {"three", 1, {}}}},
                     {"c", {{"three", 1, {}}}}});
  auto a = Build(docs);
  // Dropping "a" (document 0) leaves "once" only in "b", which becomes document 0 of the merged
  // segment.
  Roaring drop = Roaring::bitmapOf(1, 0);
  segment::MergeResult result;
  auto merged = Merge({a}, {&drop}, &result);
  ASSERT_NE(merged, nullptr);
  auto& fs = static_cast<FileSegment&>(*merged);
  auto fst = fs.FieldFst(fs.FieldNumberPlusOne("f") - 1);
  ASSERT_TRUE(fst && *fst);
  auto once = (*fst)->Get("once");
  ASSERT_TRUE(once && *once);
  EXPECT_TRUE(IsOneHit(**once));
  EXPECT_EQ(DecodeOneHit(**once).docNum, 0u);
  EXPECT_EQ(DecodeOneHit(**once).normBits, 4u);
  auto twice = (*fst)->Get("twice");
  ASSERT_TRUE(twice && *twice);
  EXPECT_FALSE(IsOneHit(**twice));

  // Reading the 1-hit list.
  auto dict = merged->Dictionary("f");
  ASSERT_TRUE(dict);
  auto list = (*dict)->PostingsList("once", nullptr, nullptr);
  ASSERT_TRUE(list);
  EXPECT_EQ((*list)->Count(), 1u);
  auto it = (*list)->Iterator(true, true, true, nullptr);
  ASSERT_TRUE(it);
  // Before SeekToFirst, the iterator offers the 1-hit shortcut with document 0; once it is
  // positioned, the shortcut returns nullopt.
  EXPECT_EQ(dynamic_cast<segment::OptimizablePostingsIterator&>(**it).DocNum1Hit(), std::optional<uint64_t>(0));
  (*it)->SeekToFirst();
  ASSERT_TRUE((*it)->Valid());
  const segment::Posting& p = (*it)->posting();
  EXPECT_EQ(p.Number(), 0u);
  EXPECT_EQ(p.Frequency(), 1u);
  EXPECT_EQ(p.NormUint64(), 4u);
  EXPECT_TRUE(p.Locations().empty());
  EXPECT_EQ(dynamic_cast<segment::OptimizablePostingsIterator&>(**it).DocNum1Hit(), std::nullopt);
  (*it)->Next();
  EXPECT_FALSE((*it)->Valid());
  EXPECT_TRUE((*it)->status());

  // Excluded, it counts and yields nothing.
  Roaring excluded = Roaring::bitmapOf(1, 0);
  // Excluding document 0 leaves the 1-hit list empty; the old list is handed back for reuse.
  auto gone = (*dict)->PostingsList("once", &excluded, std::move(*list));
  ASSERT_TRUE(gone);
  EXPECT_EQ((*gone)->Count(), 0u);
  auto none = (*gone)->Iterator(true, false, false, nullptr);
  ASSERT_TRUE(none);
  (*none)->SeekToFirst();
  EXPECT_FALSE((*none)->Valid());
  EXPECT_TRUE((*none)->status());

  // A list that held a 1-hit value and is refilled from a postings record
  // is a bitmap list.
  auto three = (*dict)->PostingsList("three", nullptr, std::move(*gone));
  ASSERT_TRUE(three);
  EXPECT_EQ((*three)->Count(), 2u);
}

TEST_F(SegmentMergeTest, OneHitValuesCarryOverRenumbered) {
  // Built segments hold no 1-hit values; merged ones do, and merging those
  // again keeps them. "solo" is a 1-hit value of the second input and
  // stays one under the document's new number; "gone" is one whose
  // document is dropped, so the term disappears.
  Docs first = Plain({{"a", {{"x", 1, {}}}}, {"b", {{"gone", 1, {}}}}, {"c", {{"x", 1, {}}}}});
  Docs second = Plain({{"d", {{"x", 1, {}}}}, {"e", {{"solo", 1, {}}, {"x", 1, {}}}}});
  segment::MergeResult result;
  // Merging one built segment without drops is what turns its single-hit terms into 1-hit values.
  auto a = Merge({Build(first)}, {nullptr}, &result);
  ASSERT_NE(a, nullptr);
  // Each output is renamed before the next merge writes "out.seg" again.
  std::filesystem::rename(File("out.seg"), File("a.seg"));
  auto b = Merge({Build(second)}, {nullptr}, &result);
  ASSERT_NE(b, nullptr);
  std::filesystem::rename(File("out.seg"), File("b.seg"));
  // Returns the term's raw value in field "f", or nullopt when the term is absent.
  auto value = [](segment::Segment& seg, std::string_view term) -> std::optional<uint64_t> {
    auto& fs = static_cast<FileSegment&>(seg);
    auto fst = fs.FieldFst(fs.FieldNumberPlusOne("f") - 1);
    EXPECT_TRUE(fst && *fst);
    auto v = (*fst)->Get(term);
    EXPECT_TRUE(v);
    return *v;
  };
  ASSERT_TRUE(IsOneHit(value(*a, "gone").value_or(0)));
  ASSERT_TRUE(IsOneHit(value(*b, "solo").value_or(0)));

  // Drops document 1 of the first merged segment, "b", the only document holding "gone".
  Roaring drop = Roaring::bitmapOf(1, 1);
  auto merged = Merge({a, b}, {&drop, nullptr}, &result);
  ASSERT_NE(merged, nullptr);
  const std::optional<uint64_t> solo = value(*merged, "solo");
  ASSERT_TRUE(solo && IsOneHit(*solo));
  // The first input keeps "a" and "c" as 0 and 1, and the second adds "d" as 2 and "e" as 3, so
  // "solo" moves to document 3.
  EXPECT_EQ(DecodeOneHit(*solo).docNum, 3u);
  EXPECT_EQ(DecodeOneHit(*solo).normBits, 4u);
  EXPECT_EQ(value(*merged, "gone"), std::nullopt);
}

TEST_F(SegmentMergeTest, DictionaryCountsOneHitAndBitmapTerms) {
  Docs docs = Plain({{"a", {{"b-three", 1, {}}}},
                     {"b", {{"a-one", 1, {}}, {"b-three", 1, {}}}},
                     {"c", {{"b-three", 1, {}}}}});
  auto a = Build(docs);
  segment::MergeResult result;
  auto merged = Merge({a}, {nullptr}, &result);
  ASSERT_NE(merged, nullptr);
  auto dict = merged->Dictionary("f");
  ASSERT_TRUE(dict);
  weft::AlwaysMatch all;
  // AlwaysMatch with empty bounds visits every term of field "f".
  auto it = (*dict)->AutomatonIterator(all, "", "");
  std::vector<std::pair<std::string, uint64_t>> got;
  for (it->SeekToFirst(); it->Valid(); it->Next()) got.emplace_back(it->entry().Term, it->entry().Count);
  ASSERT_TRUE(it->status());
  // Terms come back in sorted order, each with its document count: 1 for the 1-hit value and 3 for
  // the bitmap term.
  EXPECT_EQ(got, (std::vector<std::pair<std::string, uint64_t>>{{"a-one", 1}, {"b-three", 3}}));
}

}  // namespace
}  // namespace nimbo::plinth::v15
