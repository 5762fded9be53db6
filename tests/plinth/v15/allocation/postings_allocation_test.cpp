// Iterating postings allocates nothing per posting: walking a long list
// costs no more allocations than walking a short one, in built and in file
// segments, with and without locations, by Next and by Seek.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "counting_new.h"
#include "fake_document.h"
#include "segment_fixture.h"

namespace nimbo::plinth::v15 {
namespace {

using testing::Docs;
using testing::FakeDocument;
using testing::FieldDef;
using testing::kIndexed;
using testing::kVectors;

class PostingsAllocationTest : public testing::SegmentFixture {
 protected:
  // "t" in every one of `n` documents, one to three times, each occurrence
  // with a location.
  std::shared_ptr<segment::Segment> Segment(int n, bool file) {
    Docs docs;
    for (int i = 0; i < n; ++i) {
      testing::TermDef t{"t", static_cast<uint64_t>(1 + i % 3), {}};
      for (uint64_t k = 0; k < t.freq; ++k) {
        const auto at = static_cast<int64_t>(k);
        t.locs.push_back({.field = "", .pos = at + 1, .start = 5 * at, .end = 5 * at + 4, .arrayPositions = {}});
      }
      docs.push_back(std::make_unique<FakeDocument>(
          "d" + std::to_string(i), std::vector<FieldDef>{{"f", kIndexed | kVectors, 't', "", {}, -1, {t}}}));
    }
    auto built = Build(docs);
    if (!file || built == nullptr) return built;
    const std::string path = File("s" + std::to_string(n) + ".seg");
    auto persisted = dynamic_cast<segment::UnpersistedSegment&>(*built).Persist(path);
    EXPECT_TRUE(persisted) << persisted.error().message();
    auto opened = plugin_.Open(path);
    EXPECT_TRUE(opened) << opened.error().message();
    return opened ? *opened : nullptr;
  }

  // Allocations made while walking every posting of "t" (stride 1: Next;
  // otherwise Seek by `stride`), the iterator made beforehand.
  static size_t Walk(segment::Segment& seg, bool locations, uint64_t stride) {
    auto dict = seg.Dictionary("f");
    EXPECT_TRUE(dict);
    auto list = (*dict)->PostingsList("t", nullptr, nullptr);
    EXPECT_TRUE(list);
    auto it = (*list)->Iterator(true, true, locations, nullptr);
    EXPECT_TRUE(it);
    const size_t before = nimbo::testing::AllocationsOnThisThread();
    uint64_t seen = 0, locs = 0;
    for ((*it)->SeekToFirst(); (*it)->Valid();) {
      const segment::Posting& p = (*it)->posting();
      ++seen;
      locs += p.Locations().size();
      if (stride == 1) {
        (*it)->Next();
      } else {
        (*it)->Seek(p.Number() + stride);
      }
    }
    EXPECT_TRUE((*it)->status());
    const size_t made = nimbo::testing::AllocationsOnThisThread() - before;
    EXPECT_GT(seen, 0u);
    EXPECT_EQ(locs > 0, locations);
    return made;
  }
};

TEST_F(PostingsAllocationTest, NoAllocationPerPosting) {
  const size_t before = nimbo::testing::AllocationsOnThisThread();
  auto probe = std::make_unique<int>(1);
  ASSERT_GT(nimbo::testing::AllocationsOnThisThread(), before) << "allocations are not being counted";
  for (bool file : {false, true}) {
    auto small = Segment(20, file);
    auto large = Segment(5000, file);
    ASSERT_NE(small, nullptr);
    ASSERT_NE(large, nullptr);
    for (bool locations : {false, true}) {
      for (uint64_t stride : {1, 7}) {
        const size_t few = Walk(*small, locations, stride);
        const size_t many = Walk(*large, locations, stride);
        // Buffers may grow a few times with the largest chunk, never once
        // per posting.
        EXPECT_LE(many, few + 8) << "file " << file << " locations " << locations << " stride " << stride;
      }
    }
  }
}

}  // namespace
}  // namespace nimbo::plinth::v15
