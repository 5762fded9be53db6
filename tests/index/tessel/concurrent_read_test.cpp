// Several tasks reading one snapshot at once, each through its own reader:
// term readers recycled between them, doc values rebuilt into the shared
// per-segment cache while others wait for it, stored documents and
// dictionaries.

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>

#include "index/tessel/index_snapshot_reader.h"
#include "snapshot_fixture.h"

namespace nimbo::tessel::testing {
namespace {

// Three segments of 150 docs give 450 docs, numbered across segments as s * 150 + i.
constexpr int kSegments = 3;
constexpr int kDocsPerSegment = 150;
constexpr int kThreads = 4;

// Body terms repeat every 7 and 11 docs and tags every 3, so each term's postings and each doc's
// tag can be worked out from the doc number.
std::string BodyOf(int doc) { return "t" + std::to_string(doc % 7) + " u" + std::to_string(doc % 11); }
std::string TagOf(int doc) { return "g" + std::to_string(doc % 3); }

class ConcurrentReadTest : public SnapshotTest {};

TEST_F(ConcurrentReadTest, ThreadsReadOneSnapshotAtOnce) {
  std::vector<SegmentPtr> segments;
  for (int s = 0; s < kSegments; ++s) {
    std::vector<Doc> docs;
    for (int i = 0; i < kDocsPerSegment; ++i) {
      const int doc = s * kDocsPerSegment + i;
      docs.push_back(MakeDoc(std::to_string(doc), Text("body", BodyOf(doc)), Text("tag", TagOf(doc))));
    }
    segments.push_back(SegmentOf(std::move(docs)));
  }
  auto snapshot = SnapshotOf(std::move(segments));

  std::atomic<int> failures{0};
  auto check = [&](bool ok) {
    if (!ok) failures.fetch_add(1);
  };
  std::latch start(kThreads);
  auto work = [&](int thread) {
    // Each thread has its own reader on the one shared snapshot; the latch makes all of them start
    // reading together.
    index::IndexReaderHandle reader(std::make_unique<IndexSnapshotReader>(snapshot));
    start.arrive_and_wait();
    auto values = *reader->DocValueReader({"tag"});
    for (int round = 0; round < 3; ++round) {
      for (int k = 0; k < 7; ++k) {
        // Offsetting by thread makes the threads ask for different terms at the same moment.
        const std::string term = "t" + std::to_string((k + thread) % 7);
        auto postings = *reader->TermFieldReader(term, "body", true, true, false);
        int expected = (k + thread) % 7;
        int seen = 0;
        for (postings->SeekToFirst(); postings->Valid(); postings->Next()) {
          const uint64_t doc = *NumberOfInternalID(postings->doc().ID);
          check(static_cast<int>(doc % 7) == expected && postings->doc().Freq == 1);
          ++seen;
        }
        // Docs n in [0, 450) with n % 7 == expected number (450 + 6 - expected) / 7; for expected
        // 0 that is 456 / 7 = 65, namely 0, 7, ..., 448.
        check(postings->status().has_value() && seen == (kSegments * kDocsPerSegment + 6 - expected) / 7);
        // Each postings reader is closed, so every term searcher started is counted finished in
        // the check after the threads.
        check(postings->Close().has_value());
      }
      // Steps of 13 from a start that differs per thread, spanning all three segments.
      for (int doc = thread; doc < kSegments * kDocsPerSegment; doc += 13) {
        std::string tags;
        check(values
                  ->VisitDocValues(InternalIDOf(doc),
                                   [&](std::string_view, std::string_view term) { tags.append(term); })
                  .has_value());
        check(tags == TagOf(doc));
        auto stored = reader->StoredDocument(std::to_string(doc));
        check(stored.has_value() && *stored != nullptr && (*stored)->ID() == std::to_string(doc));
      }
      auto dict = *reader->FieldDictAll("tag");
      uint64_t total = 0;
      // Every doc has exactly one tag, so the counts of g0, g1 and g2 across segments add up to
      // all 450 docs.
      for (dict->SeekToFirst(); dict->Valid(); dict->Next()) total += dict->entry().Count;
      check(total == kSegments * kDocsPerSegment);
    }
  };
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) threads.emplace_back(work, t);
  }
  EXPECT_EQ(failures.load(), 0);
  // Started and finished searcher counts match only if every postings reader on every thread was
  // closed.
  EXPECT_EQ(Stat(Stat::TotTermSearchersStarted), Stat(Stat::TotTermSearchersFinished));
  // Reading doc values left the "tag" entry built in each segment's shared cache.
  for (const auto& segment : snapshot->Segments()) EXPECT_NE(segment->Cache().Find("tag"), nullptr);
}

}  // namespace
}  // namespace nimbo::tessel::testing
