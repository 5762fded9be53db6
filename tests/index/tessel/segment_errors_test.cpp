// A segment whose dictionaries cannot be opened: every reader operation
// that needs one reports the segment's error, and a doc-value field rebuilt
// from it stays failed.

#include <gtest/gtest.h>

#include <thread>

#include "snapshot_fixture.h"

namespace nimbo::tessel::testing {
namespace {

// Reports two documents, but every Dictionary call fails and is counted; the other methods give
// empty answers.
class BrokenSegment final : public segment::Segment {
 public:
  uint64_t Count() const override { return 2; }
  Result<std::unique_ptr<segment::TermDictionary>> Dictionary(std::string_view) override {
    // Atomic because readers on several threads below can reach this segment.
    ++dictionaryCalls;
    return Fail("dictionary damaged");
  }
  Result<std::optional<std::string_view>> DocID(uint64_t) const override { return std::nullopt; }
  Result<Roaring> DocNumbers(std::span<const std::string>) override { return Roaring(); }
  const std::vector<std::string>& Fields() const override { return fields_; }
  uint64_t Size() const override { return 0; }
  Status VisitStoredFields(uint64_t, const segment::StoredFieldValueVisitor&) const override { return {}; }

  std::atomic<int> dictionaryCalls{0};

 private:
  std::vector<std::string> fields_ = {"_id", "body"};
};

class SegmentErrorsTest : public SnapshotTest {
 protected:
  void SetUp() override {
    broken_ = std::make_shared<BrokenSegment>();
    // Segment ID 99, no deletions, and its own doc cache, which is where a rebuilt doc-value field
    // is kept.
    auto segment = std::make_shared<SegmentSnapshot>(99, broken_, nullptr, std::make_shared<CachedDocs>(), "test");
    // The healthy segment comes first, so "a" is global 0 and the broken segment holds globals 1
    // and 2.
    snapshot_ = SnapshotOf({SegmentOf({{"a", "x"}}), segment});
    reader_ = index::IndexReaderHandle(std::make_unique<IndexSnapshotReader>(snapshot_));
  }

  std::shared_ptr<BrokenSegment> broken_;
  std::shared_ptr<IndexSnapshot> snapshot_;
  index::IndexReaderHandle reader_;
};

TEST_F(SegmentErrorsTest, ReaderOperationsReportTheSegmentsError) {
  EXPECT_EQ(reader_->TermFieldReader("x", "body", false, false, false).error().message(), "dictionary damaged");
  EXPECT_EQ(reader_->FieldDictAll("body").error().message(), "dictionary damaged");
  EXPECT_EQ(reader_->FieldDictPrefix("body", "x").error().message(), "dictionary damaged");
  EXPECT_EQ(dynamic_cast<index::IndexReaderContains&>(*reader_).FieldDictContains("body").error().message(),
            "dictionary damaged");
  // "a" sits in the healthy segment, yet both lookups fail, so they consult the broken segment's
  // dictionary too.
  EXPECT_EQ(reader_->StoredDocument("a").error().message(), "dictionary damaged");
  EXPECT_EQ(reader_->InternalID("a").error().message(), "dictionary damaged");
  // Counting needs no dictionary: 1 + 2 = 3.
  EXPECT_EQ(*reader_->DocCount(), 3u);
}

TEST_F(SegmentErrorsTest, AFailedDocValueFieldStaysFailed) {
  auto values = *reader_->DocValueReader({"body"});
  auto visit = [&](index::DocValueReader& reader, uint64_t global) {
    return reader.VisitDocValues(InternalIDOf(global), [](std::string_view, std::string_view) {});
  };
  EXPECT_TRUE(visit(*values, 0));  // the healthy segment
  EXPECT_EQ(visit(*values, 1).error().message(), "dictionary damaged");
  EXPECT_EQ(visit(*values, 2).error().message(), "dictionary damaged");

  // Other readers, at once, find the failure cached: nobody builds again.
  std::vector<std::jthread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([&] {
      auto mine = *reader_->DocValueReader({"body"});
      if (!visit(*mine, 1)) failures.fetch_add(1);
    });
  }
  // Destroying the jthreads joins them, so every thread has finished before the counts are read.
  threads.clear();
  EXPECT_EQ(failures.load(), 3);
  // One dictionary call for four readers: the failed build was stored and handed out again.
  EXPECT_EQ(broken_->dictionaryCalls.load(), 1);
}

}  // namespace
}  // namespace nimbo::tessel::testing
