#include "index/tessel/tessel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>
#include <tuple>

#include "index/tessel/events.h"
#include "index/tessel/uvarint_key.h"
#include "karst/db.h"
#include "tessel_fixture.h"

namespace nimbo::tessel::testing {
namespace {

TEST_F(TesselTest, BatchOfDeletionsMarksOldCopiesAndAdvancesTheEpoch) {
  Tessel& engine = Start({{"unsafe_batch", true}});
  index::Batch first;
  first.Update(Doc("a", R"({"body":"one"})"));
  first.Update(Doc("b", R"({"body":"two"})"));
  ASSERT_TRUE(engine.Batch(first));
  const uint64_t epoch = engine.Stats().at("CurRootEpoch").as_uint64();

  index::Batch deletions;
  deletions.Delete("a");
  deletions.Delete("unknown");
  ASSERT_TRUE(engine.Batch(deletions));
  EXPECT_GT(engine.Stats().at("CurRootEpoch").as_uint64(), epoch);
  EXPECT_EQ(engine.Stats().at("TotBatchesEmpty").as_uint64(), 1u);
  EXPECT_EQ(Count(), 1u);
  EXPECT_EQ(Body("a"), std::nullopt);
  EXPECT_EQ(Body("b"), "two");
}

TEST_F(TesselTest, UpdateReplacesTheOldCopyInTheSameSnapshot) {
  Tessel& engine = Start({}, /*inMemory=*/true);
  ASSERT_TRUE(engine.Update(Doc("a", R"({"body":"old"})")));
  auto before = engine.Reader();
  ASSERT_TRUE(engine.Update(Doc("a", R"({"body":"new"})")));
  EXPECT_EQ(Count(), 1u);
  EXPECT_EQ(Body("a"), "new");
  // A reader taken earlier still sees the old copy.
  auto old = (*before)->StoredDocument("a");
  ASSERT_TRUE(old && *old);
  EXPECT_EQ((*before)->DocCount().value(), 1u);
}

TEST_F(TesselTest, SegmentWithEveryDocumentDeletedLeavesTheSnapshot) {
  Tessel& engine = Start({}, /*inMemory=*/true);
  ASSERT_TRUE(engine.Update(Doc("a", R"({"body":"x"})")));
  ASSERT_TRUE(engine.Update(Doc("b", R"({"body":"y"})")));
  ASSERT_TRUE(engine.Update(Doc("c", R"({"body":"z"})")));
  ASSERT_TRUE(engine.Delete("b"));
  auto reader = engine.Reader();
  ASSERT_TRUE(reader);
  // "a" and "c" remain, in segments at offsets 0 and 1.
  auto id = (*reader)->InternalID("c");
  ASSERT_TRUE(id);
  EXPECT_EQ(*id, std::string("\0\0\0\0\0\0\0\x01", 8));
  EXPECT_EQ(engine.Stats().at("TotMemorySegmentsAtRoot").as_uint64(), 2u);
}

TEST_F(TesselTest, InternalValuesFollowTheirSnapshots) {
  Tessel& engine = Start({}, /*inMemory=*/true);
  ASSERT_TRUE(engine.SetInternal("k", "v"));
  auto before = engine.Reader();
  ASSERT_TRUE(engine.DeleteInternal("k"));
  auto after = engine.Reader();
  EXPECT_EQ((*before)->GetInternal("k").value(), std::optional<std::string>("v"));
  EXPECT_EQ((*after)->GetInternal("k").value(), std::nullopt);
}

TEST_F(TesselTest, BatchTooBigToLogReturnsOnlyOnceThePersisterWroteIt) {
  Tessel& engine = Start();
  index::Batch batch;
  for (int i = 0; i < 100; ++i) batch.Update(Doc(std::to_string(i), R"({"body":"one"})"));
  ASSERT_TRUE(engine.Batch(batch));
  // Returned: the root file already records a snapshot holding them.
  const auto epochs = engine.RootKarstSnapshotEpochs();
  ASSERT_TRUE(epochs && !epochs->empty());
  auto persisted = engine.LoadSnapshot(epochs->front());
  ASSERT_TRUE(persisted) << persisted.error().message();
  EXPECT_EQ((*persisted)->DocCount(), 100u);
  EXPECT_GE(engine.Stats().at("LastPersistedEpoch").as_uint64(), epochs->front());
}

TEST_F(TesselTest, BatchesBetweenPersistsShareOneNewFile) {
  // The nap holds the persister back long enough for both batches to be
  // introduced before it writes.
  Tessel& engine = Start({{"unsafe_batch", true},
                          {"tesselPersisterOptions", {{"PersisterNapTimeMSec", 1000}}}});
  // The merger's first watch cuts the persister's first nap short; once the
  // persister waits for a new root, the next nap runs its full length.
  ASSERT_TRUE(Eventually([&] { return engine.Stats().at("TotPersistLoopWait").as_uint64() >= 1; }));
  ASSERT_TRUE(engine.Update(Doc("a", R"({"body":"one"})")));
  ASSERT_TRUE(engine.Update(Doc("b", R"({"body":"two"})")));
  ASSERT_TRUE(Eventually([&] {
    return engine.Stats().at("LastPersistedEpoch").as_uint64() >= engine.Stats().at("CurRootEpoch").as_uint64() &&
           engine.Stats().at("TotMemorySegmentsAtRoot").as_uint64() == 0;
  }));
  EXPECT_EQ(engine.Stats().at("TotMemMergeDone").as_uint64(), 1u);
  const auto epochs = engine.RootKarstSnapshotEpochs();
  ASSERT_TRUE(epochs && !epochs->empty());
  auto persisted = engine.LoadSnapshot(epochs->front());
  ASSERT_TRUE(persisted) << persisted.error().message();
  ASSERT_EQ((*persisted)->Segments().size(), 1u);
  EXPECT_EQ((*persisted)->Segments()[0]->Count(), 2u);
  EXPECT_EQ(SegmentFiles().size(), 1u);
}

TEST_F(TesselTest, UnsafeBatchOverTheMemoryBoundWaitsForThePersister) {
  // The nap keeps the batch's segment in memory for a second: over the
  // bound of one byte, the batch is visible at once but returns only once
  // the persister has written it.
  Tessel& engine = Start({{"unsafe_batch", true},
                          {"tesselPersisterOptions", {{"PersisterNapTimeMSec", 1000}, {"UnsafeBatchPauseBytes", 1}}}});
  ASSERT_TRUE(Eventually([&] { return engine.Stats().at("TotPersistLoopWait").as_uint64() >= 1; }));
  std::jthread batch([&] {
    EXPECT_TRUE(engine.Update(Doc("a", R"({"body":"one"})")));
    EXPECT_EQ(engine.Stats().at("TotMemorySegmentsAtRoot").as_uint64(), 0u) << "returned before the persister wrote it";
  });
  EXPECT_TRUE(Eventually([&] { return Count() == 1; }));
  batch.join();

  // A batch under the bound returns without waiting for the nap.
  Restart({{"unsafe_batch", true},
           {"tesselPersisterOptions", {{"PersisterNapTimeMSec", 1000}, {"UnsafeBatchPauseBytes", 1u << 20}}}});
  ASSERT_TRUE(Eventually([&] { return engine_->Stats().at("TotPersistLoopWait").as_uint64() >= 1; }));
  ASSERT_TRUE(engine_->Update(Doc("b", R"({"body":"two"})")));
  EXPECT_EQ(engine_->Stats().at("TotMemorySegmentsAtRoot").as_uint64(), 1u);
}

TEST_F(TesselTest, MemoryOnlyIndexNeverHoldsBatchesBack) {
  // Nothing persists such an index: a batch held back would never return.
  Tessel& engine = Start({{"tesselPersisterOptions", {{"UnsafeBatchPauseBytes", 1}}}}, /*inMemory=*/true);
  ASSERT_TRUE(engine.Update(Doc("a", R"({"body":"one"})")));
  ASSERT_TRUE(engine.Update(Doc("b", R"({"body":"two"})")));
  EXPECT_EQ(Count(), 2u);
}

TEST_F(TesselTest, AppliedDocumentsKeepNoAnalysisResults) {
  // The caller may hold its documents long after the batch; their analysis
  // is freed once the segment is built.
  Tessel& engine = Start({}, /*inMemory=*/true);
  index::Batch batch;
  auto a = Doc("a", R"({"body":"one two three"})");
  batch.Update(a);
  batch.Update(Doc("b", R"({"body":"four"})"));
  ASSERT_TRUE(engine.Batch(batch));
  size_t fields = 0;
  a->VisitFields([&](analysed::Field& field) {
    ++fields;
    EXPECT_EQ(field.AnalyzedTokenFrequencies().size(), 0u) << field.Name();
    EXPECT_EQ(field.AnalyzedLength(), 0) << field.Name();
  });
  EXPECT_GT(fields, 0u);
  EXPECT_EQ(Count(), 2u);
  EXPECT_EQ(Body("a"), "one two three");
}

TEST_F(TesselTest, DocumentsDeletionsAndInternalValuesSurviveARestart) {
  Start();
  index::Batch batch;
  for (int i = 0; i < 50; ++i) batch.Update(Doc(std::to_string(i), R"({"body":"text"})"));
  batch.SetInternal("_mapping", "{}");
  ASSERT_TRUE(engine_->Batch(batch));
  ASSERT_TRUE(engine_->Delete("7"));
  ASSERT_TRUE(engine_->Update(Doc("8", R"({"body":"changed"})")));
  Restart();
  EXPECT_EQ(Count(), 49u);
  EXPECT_EQ(Body("7"), std::nullopt);
  EXPECT_EQ(Body("8"), "changed");
  auto reader = engine_->Reader();
  EXPECT_EQ((*reader)->GetInternal("_mapping").value(), std::optional<std::string>("{}"));
}

TEST_F(TesselTest, RootFileRecordsFormatAndKeysInTheirEncoding) {
  Start();
  ASSERT_TRUE(engine_->Update(Doc("a", R"({"body":"one"})")));
  // Logged at once; written to a segment file a moment later.
  ASSERT_TRUE(Eventually([&] {
    return engine_->Stats().at("LastPersistedEpoch").as_uint64() >= engine_->Stats().at("CurRootEpoch").as_uint64();
  }));
  ASSERT_TRUE(engine_->Close());
  engine_.reset();
  auto db = karst::DB::Open(storePath() + "/root.karst", 0600);
  ASSERT_TRUE(db);
  ASSERT_TRUE((*db)->View([](karst::Tx& tx) -> Status {
    karst::Bucket* snapshots = tx.Bucket("s");
    EXPECT_NE(snapshots, nullptr);
    karst::Cursor cursor = snapshots->Cursor();
    cursor.SeekToLast();
    EXPECT_TRUE(cursor.Valid());
    karst::Bucket* snapshot = snapshots->Nested(cursor.key());
    EXPECT_EQ(snapshot->Nested("m")->Get("type"), std::optional<std::string_view>("plinth"));
    EXPECT_EQ(snapshot->Nested("m")->Get("version"), std::optional<std::string_view>(std::string_view("\0\0\0\x0f\0", 5)));
    // The one segment has ID 1: key 0x89, file 000000000001.plinth.
    karst::Bucket* segment = snapshot->Nested("\x89");
    EXPECT_NE(segment, nullptr);
    if (segment) {
      EXPECT_EQ(segment->Get("p"), std::optional<std::string_view>("000000000001.plinth"));
    }
    return {};
  }));
}

TEST_F(TesselTest, StraySegmentFileNameFailsTheOpen) {
  Start();
  ASSERT_TRUE(engine_->Update(Doc("a", R"({"body":"one"})")));
  ASSERT_TRUE(engine_->Close());
  engine_.reset();
  std::ofstream(storePath() + "/notes.plinth") << "x";
  auto engine = Tessel::NewTessel("", {{"path", storePath()}}, queue_);
  ASSERT_TRUE(engine);
  auto opened = (*engine)->Open();
  ASSERT_FALSE(opened);
  EXPECT_NE(opened.error().message().find("notes.plinth"), std::string::npos);
}

TEST_F(TesselTest, DamagedRootFileFailsTheOpenWithItsReason) {
  Start();
  ASSERT_TRUE(engine_->Update(Doc("a", R"({"body":"one"})")));
  ASSERT_TRUE(engine_->Close());
  engine_.reset();
  std::ofstream(storePath() + "/root.karst", std::ios::trunc) << "not a store at all, just some bytes";
  auto engine = Tessel::NewTessel("", {{"path", storePath()}}, queue_);
  ASSERT_TRUE(engine);
  EXPECT_FALSE((*engine)->Open());
}

TEST_F(TesselTest, DamagedSegmentFileFailsTheOpenNamingTheFile) {
  Start();
  ASSERT_TRUE(engine_->Update(Doc("a", R"({"body":"one"})")));
  ASSERT_TRUE(engine_->Close());
  engine_.reset();
  const auto files = SegmentFiles();
  ASSERT_EQ(files.size(), 1u);
  std::filesystem::resize_file(storePath() + "/" + files[0], 10);
  auto engine = Tessel::NewTessel("", {{"path", storePath()}}, queue_);
  ASSERT_TRUE(engine);
  auto opened = (*engine)->Open();
  ASSERT_FALSE(opened);
  EXPECT_NE(opened.error().message().find(files[0]), std::string::npos) << opened.error().message();
  // Nothing was removed: the data is still there for whoever repairs it.
  EXPECT_EQ(SegmentFiles(), files);
}

TEST_F(TesselTest, UnreferencedSegmentFilesAreRemovedAndOldRecordsDropped) {
  Start();
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(engine_->Update(Doc(std::to_string(i), R"({"body":"x"})")));
  // A leftover of a crashed write: removed at the next open.
  std::ofstream(storePath() + "/0000000000ff.plinth") << "partial";
  Restart();
  const auto files = SegmentFiles();
  EXPECT_EQ(std::count(files.begin(), files.end(), "0000000000ff.plinth"), 0);
  // Only the newest snapshot record is kept once older ones are released.
  ASSERT_TRUE(engine_->Update(Doc("x", R"({"body":"y"})")));
  ASSERT_TRUE(engine_->Update(Doc("z", R"({"body":"y"})")));
  EXPECT_TRUE(Eventually([&] { return engine_->RootKarstSnapshotEpochs()->size() == 1; }));
  EXPECT_EQ(Count(), 7u);
}

TEST_F(TesselTest, MergingKeepsFilesBoundedAndEveryDocument) {
  Start();
  constexpr int kBatches = 40;
  for (int i = 0; i < kBatches; ++i) {
    index::Batch batch;
    for (int j = 0; j < 5; ++j) batch.Update(Doc(std::to_string(i * 5 + j), R"({"body":"merge me"})"));
    if (i > 0) batch.Delete(std::to_string(i * 5 - 1));
    ASSERT_TRUE(engine_->Batch(batch));
  }
  ASSERT_TRUE(engine_->ForceMerge({}, nullptr));
  EXPECT_EQ(Count(), kBatches * 5u - (kBatches - 1));
  EXPECT_EQ(Body("3"), "merge me");
  EXPECT_EQ(Body("4"), std::nullopt);
  // Once merged, the replaced files go.
  EXPECT_TRUE(Eventually([&] { return SegmentFiles().size() == 1; })) << SegmentFiles().size();
  Restart();
  EXPECT_EQ(Count(), kBatches * 5u - (kBatches - 1));
}

TEST_F(TesselTest, DeletionDuringAMergeCarriesOverToTheMergedSegment) {
  // The merger fires this event once its new file is written and before
  // the introducer sees it: a deletion made then lands in a segment that is
  // about to be replaced.
  std::atomic<bool> deleted{false};
  RegisterEventCallback("delete-during-merge", [&deleted](const Event& event) {
    if (event.Kind != EventKind::EventKindMergeTaskIntroductionStart || deleted.exchange(true)) return;
    EXPECT_TRUE(event.Tessel->Delete("victim"));
  });
  Start({{"eventCallbackName", "delete-during-merge"}});
  // Batches too big to be logged: each is written to a file of its own,
  // which the forced merge then merges.
  constexpr int kPerBatch = 70;
  for (int i = 0; i < 4; ++i) {
    index::Batch batch;
    for (int j = 0; j < kPerBatch; ++j) batch.Update(Doc(std::to_string(i * kPerBatch + j), R"({"body":"kept"})"));
    if (i == 1) batch.Update(Doc("victim", R"({"body":"goes"})"));
    ASSERT_TRUE(engine_->Batch(batch));
  }
  ASSERT_TRUE(engine_->ForceMerge({}, nullptr));
  ASSERT_TRUE(deleted.load());
  EXPECT_EQ(Body("victim"), std::nullopt);
  EXPECT_EQ(Count(), 4u * kPerBatch);
  Restart();
  EXPECT_EQ(Body("victim"), std::nullopt);
  EXPECT_EQ(Count(), 4u * kPerBatch);
  RegisterEventCallback("delete-during-merge", nullptr);
}

TEST_F(TesselTest, ForceMergeRejectsOversizedOptionsWithoutBlockingTheNext) {
  Start();
  ASSERT_TRUE(engine_->Update(Doc("a", R"({"body":"one"})")));
  auto options = mergeplan::DefaultMergePlanOptions();
  options.MaxSegmentSize = int64_t{1} << 31;
  auto refused = engine_->ForceMerge({}, &options);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "MaxSegmentSize exceeds the size limit");
  EXPECT_TRUE(engine_->ForceMerge({}, nullptr));
}

TEST_F(TesselTest, ConcurrentBatchesAreAllApplied) {
  Start();
  constexpr int kThreads = 4;
  constexpr int kPerThread = 25;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        EXPECT_TRUE(engine_->Update(Doc(std::to_string(t * 1000 + i), R"({"body":"c"})")));
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(Count(), kThreads * kPerThread + 0u);
  Restart();
  EXPECT_EQ(Count(), kThreads * kPerThread + 0u);
}

TEST_F(TesselTest, ReadOnlyOpeningReadsButNeitherWritesNorCleansUp) {
  Start();
  ASSERT_TRUE(engine_->Update(Doc("a", R"({"body":"one"})")));
  ASSERT_TRUE(engine_->Close());
  engine_.reset();
  std::ofstream(storePath() + "/0000000000ff.plinth") << "left alone";
  Start({{"read_only", true}});
  EXPECT_EQ(Body("a"), "one");
  EXPECT_FALSE(engine_->Update(Doc("b", R"({"body":"two"})")));
  const auto files = SegmentFiles();
  EXPECT_EQ(std::count(files.begin(), files.end(), "0000000000ff.plinth"), 1);
}

TEST_F(TesselTest, AnalyzeAddsTheIdFieldAndAnalysesIndexedFields) {
  Tessel& engine = Start({}, /*inMemory=*/true);
  auto analysed = engine.Analyze(Doc("a", R"({"body":"two words"})"));
  int tokens = -1;
  bool hasId = false;
  analysed->VisitFields([&](analysed::Field& field) {
    if (field.Name() == "body") tokens = field.AnalyzedLength();
    if (field.Name() == "_id") hasId = field.AnalyzedLength() == 1;
  });
  EXPECT_EQ(tokens, 2);
  EXPECT_TRUE(hasId);
}

// Documents that Analyze returned come into batches analysed and carrying
// their ID field; small batches are analysed on the caller's thread, bigger
// ones on the workers. Either way each document is indexed once, with one
// "_id".
TEST_F(TesselTest, BatchesTakeAnalysedDocumentsAsTheyAre) {
  Tessel& engine = Start({}, /*inMemory=*/true);
  for (const int size : {2, 100}) {
    const std::string prefix = "n" + std::to_string(size) + "-";
    index::Batch batch;
    batch.Update(engine.Analyze(Doc(prefix + "0", R"({"body":"ready words"})")));
    for (int i = 1; i < size; ++i) batch.Update(Doc(prefix + std::to_string(i), R"({"body":"plain words"})"));
    ASSERT_TRUE(engine.Batch(batch));
    auto reader = engine.Reader();
    ASSERT_TRUE(reader);
    for (const auto& [term, field, count] : {std::tuple{prefix + "0", "_id", 1}, {prefix + "1", "_id", 1},
                                             {std::string("ready"), "body", size == 2 ? 1 : 2}}) {
      auto postings = (*reader)->TermFieldReader(term, field, true, false, false);
      ASSERT_TRUE(postings);
      int seen = 0;
      for ((*postings)->SeekToFirst(); (*postings)->Valid(); (*postings)->Next()) {
        EXPECT_EQ((*postings)->doc().Freq, 1u) << term;
        ++seen;
      }
      EXPECT_EQ(seen, count) << term;
    }
  }
  EXPECT_EQ(Count(), 102u);
}

TEST_F(TesselTest, BadBackgroundOptionsFailTheOpen) {
  // Without them the persister would not run and batches would wait forever.
  for (const auto& [key, message] : {std::pair{"tesselPersisterOptions", "persisterOptions json parsing err: "},
                                     std::pair{"tesselMergePlanOptions", "mergePlannerOption json parsing err: "}}) {
    auto engine = Tessel::NewTessel("", {{"path", storePath()}, {key, {{"FloorSegmentSize", "big"},
                                                                        {"PersisterNapTimeMSec", "long"}}}},
                                    queue_);
    ASSERT_TRUE(engine) << engine.error().message();
    auto opened = (*engine)->Open();
    ASSERT_FALSE(opened) << key;
    EXPECT_TRUE(opened.error().message().starts_with(message)) << opened.error().message();
  }
}

TEST_F(TesselTest, BatchAfterCloseFails) {
  Tessel& engine = Start();
  ASSERT_TRUE(engine.Close());
  EXPECT_FALSE(engine.Update(Doc("a", R"({"body":"one"})")));
}

}  // namespace
}  // namespace nimbo::tessel::testing
