#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "index/batch.h"
#include "index/field_indexing_options.h"
#include "index/index_internal_id.h"
#include "index/term_field_doc.h"
#include "index/token_frequencies.h"

namespace nimbo::index {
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
  for (const auto& c : cases) EXPECT_EQ(FieldIndexingOptions(c.bits).String(), c.text) << c.bits;
  EXPECT_TRUE(FieldIndexingOptions(17).SkipFreqNorm());
  EXPECT_FALSE(FieldIndexingOptions(17).IsStored());
}

TEST(IndexInternalIDTest, ByteWiseOrder) {
  EXPECT_LT(Compare("ab", "abc"), 0);
  EXPECT_GT(Compare("b", "abc"), 0);
  EXPECT_EQ(Compare("abc", "abc"), 0);
  // Bytes compare unsigned: 0xFF sorts after 0x01.
  EXPECT_LT(Compare(std::string("\x01", 1), std::string("\xff", 1)), 0);
  EXPECT_TRUE(Equals(std::string("a\0b", 3), std::string("a\0b", 3)));
  EXPECT_FALSE(Equals(std::string("a\0b", 3), "a"));
}

TEST(TermFieldDocTest, ResetKeepsStorageAndSizeCountsVectors) {
  TermFieldDoc doc;
  doc.Term = "term";
  doc.ID = "id1";
  doc.Freq = 3;
  doc.Norm = 0.5;
  doc.Vectors.push_back(TermFieldVector{.Field = "f", .ArrayPositions = {1, 2}, .Pos = 1, .Start = 0, .End = 4});
  const uint64_t withVector = doc.Size();
  const TermFieldVector& vector = doc.Vectors.front();
  EXPECT_EQ(withVector - vector.Size(), (TermFieldDoc{.Term = "term", .ID = "id1"}.Size()));
  EXPECT_EQ(vector.Size() - TermFieldVector{}.Size(), 1u + 2 * 8);

  const size_t capacity = doc.Vectors.capacity();
  doc.Reset();
  EXPECT_TRUE(doc.Term.empty());
  EXPECT_TRUE(doc.ID.empty());
  EXPECT_EQ(doc.Freq, 0u);
  EXPECT_EQ(doc.Norm, 0);
  EXPECT_TRUE(doc.Vectors.empty());
  EXPECT_EQ(doc.Vectors.capacity(), capacity);
}

// A term's locations as position@field[array positions]...
std::vector<std::string> Describe(const TokenFrequencies& tfs, std::string_view term) {
  std::vector<std::string> out;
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

  composite.MergeAll("body", field);
  composite.MergeAll("title", field);
  const auto a = composite.Find("a");
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(a->Frequency(), 5u);
  EXPECT_EQ(Describe(composite, "a"),
            (std::vector<std::string>{"1@x", "3@body[7][1]", "5@body", "3@title[7][1]", "5@title"}));
  const auto b = composite.Find("b");
  ASSERT_TRUE(b.has_value());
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
  for (const TokenFreq term : tfs) EXPECT_EQ(term.Term, "t" + std::to_string(seen++));
  EXPECT_EQ(seen, 1000u);
}

TEST(TokenFrequenciesTest, SizeGrowsWithTermsAndLocations) {
  TokenFrequencies empty;
  TokenFrequencies one;
  const uint32_t abc = one.Entry("abc");
  EXPECT_EQ(one.Size() - empty.Size(), 16 + 8 + 3 + one.Find("abc")->Size());
  const uint64_t before = one.Find("abc")->Size();
  const std::vector<uint64_t> positions{4};
  const TokenLocation l{.ArrayPositions = positions};
  one.AppendLocations(abc, std::span(&l, 1));
  EXPECT_EQ(one.Find("abc")->Size() - before, TokenLocation{}.Size() + 8);
}

class FakeDocument final : public Document {
 public:
  explicit FakeDocument(std::string id, uint64_t size) : id_(std::move(id)), size_(size) {}
  std::string_view ID() const override { return id_; }
  uint64_t Size() const override { return size_; }
  void VisitFields(const FieldVisitor&) const override {}
  void VisitComposite(const CompositeFieldVisitor&) const override {}
  bool HasComposite() const override { return false; }
  uint64_t NumPlainTextBytes() const override { return 0; }
  void AddIDField() override {}

 private:
  std::string id_;
  uint64_t size_;
};

TEST(BatchTest, LaterOperationsReplaceEarlierOnes) {
  Batch batch;
  batch.Update(std::make_shared<FakeDocument>("doc", 100));
  EXPECT_EQ(batch.TotalDocSize(), 3u + 100 + 16);
  batch.Delete("doc");
  EXPECT_EQ(batch.IndexOps().size(), 1u);
  EXPECT_EQ(batch.IndexOps().at("doc"), nullptr);
  EXPECT_EQ(batch.TotalDocSize(), 3u);

  batch.SetInternal("k", "v");
  batch.DeleteInternal("gone");
  EXPECT_EQ(batch.String(), "Batch (1 ops, 2 internal ops)\n\tDELETE - 'doc'\n\tDELETE INTERNAL - 'gone'\n"
                            "\tSET INTERNAL - 'k'\n");

  Batch other;
  other.Update(std::make_shared<FakeDocument>("doc", 1));
  other.DeleteInternal("k");
  batch.Merge(other);
  EXPECT_NE(batch.IndexOps().at("doc"), nullptr);
  EXPECT_FALSE(batch.InternalOps().at("k").has_value());

  bool called = false;
  batch.SetPersistedCallback([&](const Status&) { called = true; });
  ASSERT_TRUE(batch.persistedCallback());
  batch.Reset();
  EXPECT_TRUE(batch.IndexOps().empty());
  EXPECT_TRUE(batch.InternalOps().empty());
  EXPECT_FALSE(batch.persistedCallback());
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace nimbo::index
