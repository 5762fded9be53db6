// The persister: writes the root snapshot's in-memory segments to files,
// records the snapshot in the root file, tells the batches that waited for
// it, and removes what no kept snapshot needs.

#include <optional>

#include "index/tessel/logged_segments.h"
#include "index/tessel/tessel.h"
#include "util/file_io.h"

namespace nimbo::tessel {
namespace {

using Clock = std::chrono::steady_clock;

// Fewer in-memory segments than this are written as they are.
constexpr size_t kDefaultMinSegmentsForInMemoryMerge = 2;

}  // namespace

struct Tessel::PersisterState {
  PersisterOptions options;
  uint64_t lastPersistedEpoch = 0;
  uint64_t lastMergedEpoch = 0;
  uint64_t mergerWatchSeen = 0;
  uint64_t persistRequestsSeen = 0;
  // Callbacks of batches whose persist failed, called at the next success.
  std::vector<index::Batch::PersistedCallbackFn> unpersistedCallbacks;
  // When the persister first saw logged segments it has not written.
  std::optional<Clock::time_point> loggedSince;

  // Whether the in-memory segments of `root`, all from logged batches,
  // are due to be written; otherwise when they will be.
  std::optional<Clock::time_point> loggedNotDueUntil(const IndexSnapshot& root, Clock::time_point now) {
    const InMemorySegments inMemory = InMemorySegmentsOf(root.Segments());
    // A root that changed only by merges is written at once: it costs a
    // root-file commit, and lets the merged files' inputs go.
    if (inMemory.count == 0 || inMemory.Due()) return std::nullopt;
    if (!loggedSince) loggedSince = now;
    if (now - *loggedSince >= kLoggedPersistDelay) return std::nullopt;
    return *loggedSince + kLoggedPersistDelay;
  }

  // Takes over the merger's latest watch, if a new one came. REQUIRES:
  // signalMu_ held by the caller.
  bool absorbMergerWatch(uint64_t seq, uint64_t epoch) {
    if (seq == mergerWatchSeen) return false;
    mergerWatchSeen = seq;
    lastMergedEpoch = std::max(lastMergedEpoch, epoch);
    return true;
  }
};

void Tessel::persisterLoop(std::stop_token stop) {
  auto options = ParsePersisterOptions(config_.persisterOptions);
  if (!options) {
    reportAsyncError(Error("persisterOptions json parsing err: " + options.error().message()));
    return;
  }
  PersisterState state;
  state.options = *options;
  {
    std::lock_guard lock(signalMu_);
    state.lastPersistedEpoch = signalPersistedEpoch_;
  }
  auto& stats = shared().stats;

  while (!stop.stop_requested()) {
    stats.Add(Stat::TotPersistLoopBeg);
    {
      std::lock_guard lock(signalMu_);
      state.absorbMergerWatch(mergerWatchSeq_, mergerWatchEpoch_);
    }
    pausePersisterForMergerIfNeeded(state, stop);
    if (stop.stop_requested()) break;

    std::shared_ptr<IndexSnapshot> snapshot;
    std::vector<std::shared_ptr<Completion>> waiting;
    std::vector<index::Batch::PersistedCallbackFn> callbacks;
    std::optional<Clock::time_point> notDueUntil;
    uint64_t seenEpoch = 0;
    {
      std::lock_guard lock(signalMu_);
      state.persistRequestsSeen = persistRequests_;
    }
    {
      std::unique_lock lock(rootLock_);
      // When batches wait for disk and none waits for the persister, the
      // root's changes came from logged batches (and merges), which may wait
      // for company.
      if (root_ && root_->Epoch() > state.lastPersistedEpoch && batchLog_ && !unsafeBatch_ &&
          rootPersisted_.empty() && persistedCallbacks_.empty()) {
        notDueUntil = state.loggedNotDueUntil(*root_, Clock::now());
        seenEpoch = root_->Epoch();
      }
      if (!notDueUntil && root_ && root_->Epoch() > state.lastPersistedEpoch) {
        snapshot = root_;
        waiting.swap(rootPersisted_);
        callbacks.swap(persistedCallbacks_);
        iStats_.persistSnapshotSize = snapshot->Size();
        iStats_.persistEpoch = snapshot->Epoch();
      } else if (root_ && !notDueUntil) {
        // Asked to persist what is persisted already.
        waiting.swap(rootPersisted_);
      }
    }
    for (auto& done : waiting) {
      if (!snapshot) done->Complete();
    }

    if (snapshot) {
      const auto start = Clock::now();
      const Status persisted = persistSnapshot(snapshot, state, stop);
      if (!persisted) {
        for (auto& batch : waiting) batch->Complete(persisted);
        iStats_.persistEpoch = 0;
        if (persisted.error().message() == "index closed") return;
        for (auto& callback : callbacks) state.unpersistedCallbacks.push_back(std::move(callback));
        reportAsyncError(Error("got err persisting snapshot: " + persisted.error().message()));
        snapshot.reset();
        stats.Add(Stat::TotPersistLoopErr);
        // A failing disk is not retried in a tight loop.
        std::unique_lock lock(signalMu_);
        persisterCv_.wait_for(lock, stop, std::chrono::milliseconds(100), [] { return false; });
        continue;
      }
      // The epoch is recorded before the batches hear of it, so that a
      // batch that returned finds it persisted.
      const uint64_t epoch = snapshot->Epoch();
      stats.Set(Stat::LastPersistedEpoch, epoch);
      state.lastPersistedEpoch = epoch;
      for (auto& batch : waiting) batch->Complete();
      for (auto& callback : state.unpersistedCallbacks) callback({});
      state.unpersistedCallbacks.clear();
      for (auto& callback : callbacks) callback({});
      state.loggedSince.reset();
      {
        std::lock_guard lock(signalMu_);
        signalPersistedEpoch_ = epoch;
      }
      // The next records go to a new file, so that this one can go once a
      // persisted snapshot holds all it has.
      if (batchLog_) {
        if (auto rotated = batchLog_->Rotate(); !rotated) {
          reportAsyncError(Error("error rotating the batch log: " + rotated.error().message()));
        }
      }
      mergerCv_.notify_all();
      snapshot.reset();
      fireEvent(EventKind::EventKindPersisterProgress, Clock::now() - start);
      // Files that merges replaced go after every persist, not only idle
      // ones (under a steady stream of batches the root always moves on),
      // but on the clean-up task: removing a file can take milliseconds
      // that the next waiting batches should not.
      requestCleanup();
      if (shared().rootEpoch.load() != epoch) {
        stats.Add(Stat::TotPersistLoopProgress);
        continue;
      }
    } else if (notDueUntil) {
      // Woken by the next change (it may make the logged segments due) or
      // when they are due.
      std::unique_lock lock(signalMu_);
      persisterCv_.wait_until(lock, stop, *notDueUntil, [&] {
        return signalRootEpoch_ > seenEpoch || mergerWatchSeq_ != state.mergerWatchSeen ||
               persistRequests_ != state.persistRequestsSeen;
      });
      state.absorbMergerWatch(mergerWatchSeq_, mergerWatchEpoch_);
      continue;
    } else {
      removeOldData();
    }

    stats.Add(Stat::TotPersistLoopWait);
    {
      std::unique_lock lock(signalMu_);
      persisterWaitsUndated_ = true;
      persisterCv_.wait(lock, stop, [&] {
        return signalRootEpoch_ > state.lastPersistedEpoch || mergerWatchSeq_ != state.mergerWatchSeen ||
               persistRequests_ != state.persistRequestsSeen;
      });
      persisterWaitsUndated_ = false;
      if (signalRootEpoch_ > state.lastPersistedEpoch) stats.Add(Stat::TotPersistLoopWaitNotified);
      state.absorbMergerWatch(mergerWatchSeq_, mergerWatchEpoch_);
    }
    stats.Add(Stat::TotPersistLoopEnd);
  }
}

void Tessel::pausePersisterForMergerIfNeeded(PersisterState& state, std::stop_token stop) {
  auto& stats = shared().stats;
  const auto& options = state.options;
  const uint64_t napUnder = static_cast<uint64_t>(std::max<int64_t>(options.PersisterNapUnderNumFiles, 0));
  uint64_t files = countFiles();
  if (files < napUnder && options.PersisterNapTimeMSec > 0 && NumEventsBlocking() == 0) {
    std::unique_lock lock(signalMu_);
    const bool broke = persisterCv_.wait_for(lock, stop, std::chrono::milliseconds(options.PersisterNapTimeMSec),
                                          [&] { return mergerWatchSeq_ != state.mergerWatchSeen; });
    if (stop.stop_requested()) return;
    if (broke) {
      state.absorbMergerWatch(mergerWatchSeq_, mergerWatchEpoch_);
      stats.Add(Stat::TotPersisterMergerNapBreak);
    } else {
      stats.Add(Stat::TotPersisterNapPauseCompleted);
    }
    return;
  }
  if (files > napUnder) {
    removeOldData();
    files = countFiles();
  }
  while (napUnder > 0 && files >= napUnder &&
         state.lastMergedEpoch < state.lastPersistedEpoch) {
    stats.Add(Stat::TotPersisterSlowMergerPause);
    {
      std::unique_lock lock(signalMu_);
      persisterCv_.wait(lock, stop, [&] { return mergerWatchSeq_ != state.mergerWatchSeen; });
      state.absorbMergerWatch(mergerWatchSeq_, mergerWatchEpoch_);
    }
    stats.Add(Stat::TotPersisterSlowMergerResume);
    if (stop.stop_requested()) return;
    files = countFiles();
  }
}

Status Tessel::persistSnapshot(const std::shared_ptr<IndexSnapshot>& snapshot, PersisterState& state,
                               std::stop_token stop) {
  if (NumEventsBlocking() < state.options.MemoryPressurePauseThreshold) {
    NIMBO_ASSIGN_OR_RETURN(const bool done, persistSnapshotMaybeMerge(snapshot, stop));
    if (done) return {};
  }
  return persistSnapshotDirect(*snapshot);
}

Result<bool> Tessel::persistSnapshotMaybeMerge(const std::shared_ptr<IndexSnapshot>& snapshot,
                                               std::stop_token stop) {
  std::vector<std::shared_ptr<const SegmentSnapshot>> inMemory;
  for (const auto& segment : snapshot->Segments()) {
    if (!segment->Persisted()) inMemory.push_back(segment);
  }
  if (inMemory.size() < kDefaultMinSegmentsForInMemoryMerge) return false;

  const uint64_t id = nextSegmentId();
  NIMBO_ASSIGN_OR_RETURN(MergeOutcome outcome, mergeSegments(id, inMemory, stop, /*inMemory=*/true));
  if (outcome.skipped || !outcome.newSegment) return false;

  // The snapshot as persisted: its own epoch and internal values, the
  // segments not merged, then the merged one, whose deletions as of this
  // epoch were dropped by the merge.
  std::vector<std::shared_ptr<const SegmentSnapshot>> segments;
  for (const auto& segment : snapshot->Segments()) {
    if (segment->Persisted()) segments.push_back(segment);
  }
  segments.push_back(std::make_shared<const SegmentSnapshot>(id, outcome.newSegment, nullptr,
                                                             std::make_shared<CachedDocs>(), "persistSnapshotMaybeMerge"));
  const auto equivalent =
      IndexSnapshot::Make(nullptr, std::move(segments), snapshot->SharedInternal(), snapshot->Epoch(),
                          "persistSnapshotMaybeMerge");
  NIMBO_RETURN_IF_ERROR(persistSnapshotDirect(*equivalent));
  return true;
}

Status Tessel::persistSnapshotDirect(const IndexSnapshot& snapshot) {
  NIMBO_ASSIGN_OR_RETURN(auto tx, rootKarst_->Begin(true));
  std::vector<std::pair<uint64_t, std::string>> newFiles;
  std::vector<std::string> fileNames;
  NIMBO_RETURN_IF_ERROR(writeSnapshot(*tx, snapshot, newFiles, fileNames));

  // The segment files' names must be durable before the root file that
  // names them.
  if (!newFiles.empty() || !fileNames.empty()) {
    if (auto synced = SyncDir(config_.path); !synced) return Fail(synced.error().message);
  }
  if (!newFiles.empty()) {
    auto introduction = std::make_shared<PersistIntroduction>();
    for (const auto& [id, path] : newFiles) {
      auto opened = segPlugin_->Open(path);
      if (!opened) return Fail("error opening new segment at " + path + ", " + opened.error().message());
      introduction->persisted.emplace(id, std::move(*opened));
    }
    NIMBO_RETURN_IF_ERROR(introduce(introduction, introduction->applied));
  }
  // Records that no kept snapshot needs go in the same commit.
  auto removed = removeOldSnapshotRecords(*tx, snapshot.Epoch());
  if (!removed) {
    reportAsyncError(Error("got err removing old karst snapshots: " + removed.error().message()));
    settleRemovals(false);
  }
  const Status committed = tx->Commit();
  settleRemovals(committed.has_value());
  NIMBO_RETURN_IF_ERROR(committed);
  if (removed) shared().stats.Add(Stat::TotSnapshotsRemovedFromMetaStore, *removed);
  unmarkIneligible(fileNames);
  return {};
}

void Tessel::requestCleanup() {
  {
    std::lock_guard lock(signalMu_);
    cleanupRequested_ = true;
  }
  cleanerCv_.notify_all();
}

void Tessel::cleanerLoop(std::stop_token stop) {
  while (true) {
    {
      std::unique_lock lock(signalMu_);
      if (!cleanerCv_.wait(lock, stop, [&] { return cleanupRequested_; })) return;
      cleanupRequested_ = false;
    }
    if (auto files = removeOldPlinthFiles(); !files) {
      reportAsyncError(Error("got err removing old plinth files: " + files.error().message()));
    }
    if (batchLog_) {
      uint64_t persisted = 0;
      {
        std::lock_guard lock(signalMu_);
        persisted = signalPersistedEpoch_;
      }
      batchLog_->RemoveCovered(persisted);
    }
  }
}

Status Tessel::persistNow() {
  auto done = std::make_shared<Completion>();
  {
    std::unique_lock lock(rootLock_);
    // A waiting batch makes the persister write at once, whatever it holds.
    rootPersisted_.push_back(done);
  }
  {
    std::lock_guard lock(signalMu_);
    ++persistRequests_;
  }
  persisterCv_.notify_all();
  return done->Wait(closeSource_.get_token(), Error("index closed"));
}

void Tessel::removeOldData() {
  auto removed = removeOldKarstSnapshots();
  if (!removed) {
    reportAsyncError(Error("got err removing old karst snapshots: " + removed.error().message()));
  } else {
    shared().stats.Add(Stat::TotSnapshotsRemovedFromMetaStore, *removed);
  }
  if (auto files = removeOldPlinthFiles(); !files) {
    reportAsyncError(Error("got err removing old plinth files: " + files.error().message()));
  }
}

}  // namespace nimbo::tessel
