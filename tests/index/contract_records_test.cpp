/*
 * Checks the contracts of the index's plain record types: unsigned byte-wise comparison of
 * internal IDs, how TermFieldDoc counts its size and keeps its storage across Reset, and how a
 * Batch keeps one operation per ID, counts its size, prints itself, merges another batch and
 * clears. FakeDocument reports only a fixed ID and size, so the Batch sizes checked here follow
 * from those two values.
 */
#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "analysed/document.h"
#include "index/engine_batch.h"
#include "index/index_internal_id.h"
#include "index/term_field_doc.h"

namespace nimbo::index {
namespace {

TEST(IndexInternalIDTest, ByteWiseOrder) {
  EXPECT_LT(Compare("ab", "abc"), 0);
  EXPECT_GT(Compare("b", "abc"), 0);
  EXPECT_EQ(Compare("abc", "abc"), 0);
  // Bytes compare unsigned: 0xFF sorts after 0x01.
  EXPECT_LT(Compare(std::string("\x01", 1), std::string("\xff", 1)), 0);
  // Equals compares the whole length, so an embedded NUL byte neither ends the string nor lets it
  // match the shorter "a".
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
  // A doc's size is its size without vectors plus the Size of each vector it holds.
  EXPECT_EQ(withVector - vector.Size(), (TermFieldDoc{.Term = "term", .ID = "id1"}.Size()));
  // One byte for the field name "f" and eight per array position: 1 + 2 * 8 = 17 above an empty
  // vector.
  EXPECT_EQ(vector.Size() - TermFieldVector{}.Size(), 1u + 2 * 8);

  // Reset must empty the vectors but keep their capacity, so a reused doc does not allocate again.
  const size_t capacity = doc.Vectors.capacity();
  doc.Reset();
  EXPECT_TRUE(doc.Term.empty());
  EXPECT_TRUE(doc.ID.empty());
  EXPECT_EQ(doc.Freq, 0u);
  EXPECT_EQ(doc.Norm, 0);
  EXPECT_TRUE(doc.Vectors.empty());
  EXPECT_EQ(doc.Vectors.capacity(), capacity);
}

// Reports a fixed ID and size, visits no fields and has no composite, so it adds nothing to a
// Batch beyond those two values.
class FakeDocument final : public analysed::Document {
 public:
  explicit FakeDocument(std::string id, uint64_t size) : id_(std::move(id)), size_(size) {}
  std::string_view ID() const override { return id_; }
  uint64_t Size() const override { return size_; }
  void VisitFields(const analysed::FieldVisitor&) const override {}
  void VisitComposite(const analysed::CompositeFieldVisitor&) const override {}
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
  // The ID's 3 bytes, the reported 100 and 16 more: 119 in all.
  EXPECT_EQ(batch.TotalDocSize(), 3u + 100 + 16);
  // A delete of the same ID replaces the update, leaving one entry with a null document, and only
  // the ID's 3 bytes stay counted.
  batch.Delete("doc");
  EXPECT_EQ(batch.IndexOps().size(), 1u);
  EXPECT_EQ(batch.IndexOps().at("doc"), nullptr);
  EXPECT_EQ(batch.TotalDocSize(), 3u);

  batch.SetInternal("k", "v");
  batch.DeleteInternal("gone");
  // Index ops come first, then internal ops, which are listed 'gone' before 'k' and so not in the
  // order they were added.
  EXPECT_EQ(batch.String(), "Batch (1 ops, 2 internal ops)\n\tDELETE - 'doc'\n\tDELETE INTERNAL - 'gone'\n"
                            "\tSET INTERNAL - 'k'\n");

  Batch other;
  other.Update(std::make_shared<FakeDocument>("doc", 1));
  other.DeleteInternal("k");
  // The other batch's operations win: its update replaces the delete of "doc" and its delete of
  // "k" replaces the set.
  batch.Merge(other);
  EXPECT_NE(batch.IndexOps().at("doc"), nullptr);
  EXPECT_FALSE(batch.InternalOps().at("k").has_value());

  bool called = false;
  batch.SetPersistedCallback([&](const Status&) { called = true; });
  ASSERT_TRUE(batch.PersistedCallback());
  // Reset drops the operations and the callback without calling it.
  batch.Reset();
  EXPECT_TRUE(batch.IndexOps().empty());
  EXPECT_TRUE(batch.InternalOps().empty());
  EXPECT_FALSE(batch.PersistedCallback());
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace nimbo::index
