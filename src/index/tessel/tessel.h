#pragma once
// The segment engine: an index kept as a list of immutable segments, each
// with a bitmap of its deleted documents, seen through reference-counted
// snapshots.
//
// Every batch becomes one new in-memory segment and one new root snapshot
// (small batches that arrive together become one, see BatchCombiner).
// Three background tasks share the work: the introducer is the only writer
// of the root and applies, one at a time and in arrival order, the changes
// that batches, the persister and the merger hand it; the persister writes
// in-memory segments to files and records each persisted snapshot in the
// root file ("root.karst"); the merger merges file segments by a tiered
// plan. A batch returns once its data is on disk, unless batches are unsafe
// or the index lives in memory only.
//
// Safe for concurrent use: batches and readers from any number of tasks.
// Readers must be closed before the engine is destroyed.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include <boost/json/object.hpp>

#include "index/analysis_queue.h"
#include "index/engine_index.h"
#include "index/tessel/batch_combiner.h"
#include "index/tessel/batch_log.h"
#include "index/tessel/engine_shared.h"
#include "index/tessel/events.h"
#include "index/tessel/index_snapshot.h"
#include "index/tessel/introductions.h"
#include "index/tessel/logged_segments.h"
#include "index/tessel/mergeplan/merge_plan.h"
#include "index/tessel/persister_options.h"
#include "index/tessel/tessel_config.h"
#include "karst/db.h"
#include "segment/segment_plugin.h"

namespace nimbo::tessel {

// The root file's name in the index directory.
inline constexpr char kRootFileName[] = "root.karst";

class Tessel final : public index::Index, private segment::StatsReporter {
 public:
  // Builds an engine from its configuration; the store name is not used.
  // The engine is not open yet. `queue` outlives the engine.
  static Result<std::unique_ptr<Tessel>> NewTessel(std::string_view storeName, const boost::json::object& config,
                                                   index::AnalysisQueue& queue);
  // Closes the engine if it is open.
  ~Tessel() override;

  Status Open() override;
  Status Close() override;

  Status Update(std::shared_ptr<const analysed::Document> document) override;
  Status Delete(std::string_view id) override;
  Status Batch(index::Batch& batch) override;
  Status SetInternal(std::string_view key, std::string_view value) override;
  Status DeleteInternal(std::string_view key) override;

  Result<index::IndexReaderHandle> Reader() override;

  // The analysis step of a batch alone: the document with its "_id" field,
  // every indexed field analysed.
  std::shared_ptr<analysed::Document> Analyze(std::shared_ptr<const analysed::Document> document) const;

  // The counters by name.
  boost::json::object Stats() const;
  // The counters plus disk use and the short names.
  boost::json::object StatsMap() const override;
  // Bytes held by snapshots, segments being built and documents being
  // analysed.
  uint64_t MemoryUsed() const;
  uint64_t NumEventsBlocking() const;

  // Runs one merge plan now, with `options` or the single-segment ones, and
  // waits for it; `cancel` stops a running forced merge.
  Status ForceMerge(std::stop_token cancel, const mergeplan::MergePlanOptions* options);

  // Epochs of every persisted snapshot, newest first.
  Result<std::vector<uint64_t>> RootKarstSnapshotEpochs();
  // The persisted snapshot of `epoch`, with one reference for the caller.
  Result<std::shared_ptr<IndexSnapshot>> LoadSnapshot(uint64_t epoch);

  const std::string& Path() const { return config_.path; }

 private:
  Tessel(TesselConfig config, index::AnalysisQueue& queue);

  struct PersisterState;
  struct ForceMergeRequest;

  // ---- batches (tessel_batch.cpp)
  // Analyses `batch`, which stands for `callers` callers' batches, builds
  // its segment and hands it to the introducer.
  // A logged batch is durable once its log record is synced.
  Result<AppliedBatch> applyBatch(const index::Batch& batch, size_t callers, bool logged);
  // Finds the documents the batch makes obsolete, hands the batch to the
  // introducer and waits until it is applied.
  Result<AppliedBatch> prepareAndIntroduce(std::shared_ptr<SegmentIntroduction> introduction);

  // ---- the introducer (introducer.cpp)
  void introducerLoop(std::stop_token stop);
  Status introduceSegment(const std::shared_ptr<SegmentIntroduction>& introduction);
  // Appends the batch's record to the log, or, when that fails, makes the
  // batch wait for the persister.
  void logIntroduction(SegmentIntroduction& introduction);
  // Holds an unsafe batch back once in-memory segments above
  // unsafeBatchPauseBytes_ wait for the persister; completes every batch held
  // back once they are at most that again.
  bool holdBack(const SegmentIntroduction& introduction) const;
  void releaseHeldBatches();
  void introducePersist(PersistIntroduction& introduction);
  void introduceMerge(SegmentMerge& merge);
  // Hands `item` to the introducer and waits until it is applied; "index
  // closed" when the engine closes first.
  Status introduce(Introduction item, Completion& applied);
  // Makes a snapshot of `segments` and `internal` the root, with the next
  // epoch, under the write lock (inside which `underLock` runs too), and
  // announces it; `logged` when only a logged batch changed it. Returns the
  // new root.
  std::shared_ptr<IndexSnapshot> installRoot(std::vector<std::shared_ptr<const SegmentSnapshot>> segments,
                                             std::shared_ptr<const InternalMap> internal, std::string_view creator,
                                             const std::function<void()>& underLock = {}, bool logged = false);
  // Counts the root's in-memory and file segments.
  InMemorySegments updateRootCounters(const std::vector<std::shared_ptr<const SegmentSnapshot>>& segments);

  // ---- the persister (persister.cpp)
  void persisterLoop(std::stop_token stop);
  Status persistSnapshot(const std::shared_ptr<IndexSnapshot>& snapshot, PersisterState& state,
                         std::stop_token stop);
  // Merges the snapshot's in-memory segments into one file and persists
  // the result; false when there was nothing to merge.
  Result<bool> persistSnapshotMaybeMerge(const std::shared_ptr<IndexSnapshot>& snapshot, std::stop_token stop);
  Status persistSnapshotDirect(const IndexSnapshot& snapshot);
  // Waits for the merger while the directory holds too many files, or naps.
  void pausePersisterForMergerIfNeeded(PersisterState& state, std::stop_token stop);
  void removeOldData();
  // Returns once a snapshot at least as new as the root is persisted.
  Status persistNow();
  // Wakes the clean-up task, which removes segment files nothing needs.
  void requestCleanup();
  void cleanerLoop(std::stop_token stop);
  Result<int> removeOldKarstSnapshots();
  // Deletes, in `tx`, the records of released snapshots that are not among
  // the newest kept ones (counting `pendingEpoch`, which `tx` writes);
  // returns how many. The epochs taken are pending until settleRemovals
  // learns whether `tx` committed. Persister task only.
  Result<int> removeOldSnapshotRecords(karst::Tx& tx, std::optional<uint64_t> pendingEpoch);
  // Gives the pending epochs back to the eligible list unless their
  // transaction committed.
  void settleRemovals(bool committed);
  Status removeOldPlinthFiles();
  // Regular entries of the index directory.
  uint64_t countFiles() const;

  // ---- the root file (root_file.cpp)
  Status openRootFile();
  // Applies the logged batches the root lacks (those after epoch
  // `persisted`), then opens the log for appending unless read-only.
  Status replayBatchLog(uint64_t persisted);
  // Makes the newest persisted snapshot the root; fails when it cannot be
  // loaded, rather than fall back on an older one.
  Status loadFromRoot();
  // Loads one persisted snapshot; `plugin` is set to the format it
  // records, which opens its segments.
  Result<std::shared_ptr<IndexSnapshot>> loadSnapshot(karst::Bucket& snapshotBucket, uint64_t epoch,
                                                      segment::SegmentPlugin*& plugin);
  Result<std::shared_ptr<const SegmentSnapshot>> loadSegment(karst::Bucket& segmentBucket, uint64_t id,
                                                             segment::SegmentPlugin& plugin);
  // Writes `snapshot` into the open transaction; in-memory segments are
  // written to files first. Fills `newFiles` (segment ID → full path).
  Status writeSnapshot(karst::Tx& tx, const IndexSnapshot& snapshot,
                       std::vector<std::pair<uint64_t, std::string>>& newFiles, std::vector<std::string>& fileNames);

  // ---- the merger (merger.cpp)
  void mergerLoop(std::stop_token stop);
  Status planMergeAtSnapshot(const std::shared_ptr<IndexSnapshot>& snapshot,
                             const mergeplan::MergePlanOptions& options, std::stop_token cancel);
  // Merges `segments` into "<id>.plinth" and hands the result to the
  // introducer; shared by the merger and the persister.
  struct MergeOutcome {
    std::shared_ptr<IndexSnapshot> snapshot;  // what the introducer made
    bool skipped = false;                     // every merged document was deleted meanwhile
    std::shared_ptr<segment::Segment> newSegment;
    std::string fileName;
  };
  Result<MergeOutcome> mergeSegments(uint64_t newId, const std::vector<std::shared_ptr<const SegmentSnapshot>>& inputs,
                                     std::stop_token cancel, bool inMemory);

  // ---- helpers (tessel.cpp)
  std::shared_ptr<IndexSnapshot> rootSnapshot() const;
  uint64_t nextSegmentId() { return nextSegmentID_.fetch_add(1) + 1; }
  std::string segmentFileName(uint64_t id) const;
  std::string pathOf(const std::string& fileName) const;
  // The segment's file name relative to the index directory.
  std::string relativeName(const std::string& path) const;
  void fireEvent(EventKind kind, std::chrono::nanoseconds duration);
  void reportAsyncError(const Error& error);
  void markIneligible(const std::string& fileName);
  void unmarkIneligible(const std::vector<std::string>& fileNames);
  // segment::StatsReporter
  void ReportBytesWritten(uint64_t n) override;

  // Memory accounting.
  struct InternalStats {
    std::atomic<uint64_t> persistEpoch{0};
    std::atomic<uint64_t> persistSnapshotSize{0};
    std::atomic<uint64_t> mergeEpoch{0};
    std::atomic<uint64_t> mergeSnapshotSize{0};
    std::atomic<uint64_t> newSegBufBytesAdded{0};
    std::atomic<uint64_t> newSegBufBytesRemoved{0};
    std::atomic<uint64_t> analysisBytesAdded{0};
    std::atomic<uint64_t> analysisBytesRemoved{0};
  };

  TesselConfig config_;
  index::AnalysisQueue& analysisQueue_;
  segment::SegmentPlugin* segPlugin_;
  bool unsafeBatch_;
  EventCallback onEvent_;
  AsyncErrorCallback onAsyncError_;

  // Small batches that arrive together become one segment; a group stops
  // at the size of a bulk loader's batch.
  BatchCombiner combiner_{1000};
  std::atomic<uint64_t> nextSegmentID_{0};
  // Counters, the root's epoch and the released epochs, shared with every
  // snapshot of the engine.
  std::shared_ptr<EngineShared> shared_;
  EngineShared& shared() const { return *shared_; }
  InternalStats iStats_;

  // Guards root_, rootPersisted_, persistedCallbacks_, nextSnapshotEpoch_
  // and ineligibleForRemoval_.
  mutable std::shared_mutex rootLock_;
  std::shared_ptr<IndexSnapshot> root_;
  std::vector<std::shared_ptr<Completion>> rootPersisted_;
  std::vector<index::Batch::PersistedCallbackFn> persistedCallbacks_;
  uint64_t nextSnapshotEpoch_ = 1;
  std::set<std::string, std::less<>> ineligibleForRemoval_;
  int64_t numSnapshotsToKeep_ = 1;

  // Introducer task only: the bytes of the root's in-memory segments, and
  // the unsafe batches whose `applied` waits until the persister has
  // brought those bytes back to unsafeBatchPauseBytes_ (set by Open; 0 when
  // nothing persists or batches are safe, which never waits here).
  uint64_t unsafeBatchPauseBytes_ = 0;
  uint64_t rootMemoryBytes_ = 0;
  std::vector<std::shared_ptr<SegmentIntroduction>> heldBatches_;

  // Introductions waiting for the introducer, in arrival order.
  std::mutex introMu_;
  std::condition_variable_any introCv_;
  std::deque<Introduction> introQueue_;

  // Hand-overs between the introducer, the persister and the merger: each
  // change is made under signalMu_ and announced to the one task that
  // waits for it, so that a batch wakes the persister alone.
  std::mutex signalMu_;
  std::condition_variable_any persisterCv_;  // new root, merger's watch
  std::condition_variable_any mergerCv_;     // persisted epoch, forced merges
  std::condition_variable_any cleanerCv_;    // clean-up requested
  uint64_t signalRootEpoch_ = 0;       // the root's epoch, as the introducer last set it
  uint64_t signalPersistedEpoch_ = 0;  // the newest epoch the persister wrote
  uint64_t mergerWatchEpoch_ = 0;      // the epoch the merger planned at last
  uint64_t mergerWatchSeq_ = 0;        // bumped whenever the merger hands over a watch
  uint64_t persistRequests_ = 0;       // bumped by persistNow
  bool persisterWaitsUndated_ = false;  // the persister sleeps until woken
  std::deque<std::shared_ptr<ForceMergeRequest>> forceMergeRequests_;
  bool cleanupRequested_ = false;

  std::unique_ptr<karst::DB> rootKarst_;
  // Null in memory, when read-only, and until opened.
  std::unique_ptr<BatchLog> batchLog_;
  // Epochs whose records the persister's open transaction deletes.
  std::vector<uint64_t> pendingRemovals_;
  std::stop_source closeSource_;
  std::vector<std::jthread> asyncTasks_;
  std::atomic<bool> opened_{false};
  std::atomic<bool> closed_{false};
};

// Registers the engine under the index type "tessel".
void RegisterTessel();

}  // namespace nimbo::tessel
