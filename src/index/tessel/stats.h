/*
 * Defines the counters once as an X-macro list and expands it twice, into the Stat enum and into
 * the matching name array. This makes each enumerator's integer the index of both its name and its
 * counter. Stats holds one atomic per name and indexes it by that integer. Every access uses
 * relaxed ordering, so an update orders no other memory and says nothing about writes made before
 * it.
 */
#pragma once
// The engine's counters. Every counter is updated atomically from any task;
// readers see each one on its own, not a consistent set.

#include <array>
#include <atomic>
#include <cstdint>
#include <string_view>

#include <boost/json/object.hpp>

namespace nimbo::tessel {

// Each counter once, in the order the statistics are published.
#define NIMBO_TESSEL_STATS(X)                                                                                  \
  X(TotUpdates) X(TotDeletes) X(TotBatches) X(TotBatchesEmpty) X(TotBatchIntroTime) X(MaxBatchIntroTime)        \
  X(CurRootEpoch) X(LastPersistedEpoch) X(LastMergedEpoch) X(TotOnErrors) X(TotAnalysisTime) X(TotIndexTime)   \
  X(TotIndexedPlainTextBytes) X(TotTermSearchersStarted) X(TotTermSearchersFinished) X(TotEventTriggerStarted) \
  X(TotEventTriggerCompleted) X(TotIntroduceLoop) X(TotIntroduceSegmentBeg) X(TotIntroduceSegmentEnd)          \
  X(TotIntroducePersistBeg) X(TotIntroducePersistEnd) X(TotIntroduceMergeBeg) X(TotIntroduceMergeEnd)          \
  X(TotIntroduceRevertBeg) X(TotIntroduceRevertEnd) X(TotIntroducedItems) X(TotIntroducedSegmentsBatch)        \
  X(TotIntroducedSegmentsMerge) X(TotPersistLoopBeg) X(TotPersistLoopErr) X(TotPersistLoopProgress)            \
  X(TotPersistLoopWait) X(TotPersistLoopWaitNotified) X(TotPersistLoopEnd) X(TotPersistedItems)                \
  X(TotItemsToPersist) X(TotPersistedSegments) X(TotPersisterSlowMergerPause) X(TotPersisterSlowMergerResume)  \
  X(TotPersisterNapPauseCompleted) X(TotPersisterMergerNapBreak) X(TotFileMergeLoopBeg) X(TotFileMergeLoopErr) \
  X(TotFileMergeLoopEnd) X(TotFileMergeForceOpsStarted) X(TotFileMergeForceOpsCompleted) X(TotFileMergePlan)   \
  X(TotFileMergePlanErr) X(TotFileMergePlanNone) X(TotFileMergePlanOk) X(TotFileMergePlanTasks)                \
  X(TotFileMergePlanTasksDone) X(TotFileMergePlanTasksErr) X(TotFileMergePlanTasksSegments)                    \
  X(TotFileMergePlanTasksSegmentsEmpty) X(TotFileMergeSegmentsEmpty) X(TotFileMergeSegments)                   \
  X(TotFileSegmentsAtRoot) X(TotFileMergeWrittenBytes) X(TotFileMergePlinthBeg) X(TotFileMergePlinthEnd)       \
  X(TotFileMergePlinthTime) X(MaxFileMergePlinthTime) X(TotFileMergePlinthIntroductionTime)                    \
  X(MaxFileMergePlinthIntroductionTime) X(TotFileMergeIntroductions) X(TotFileMergeIntroductionsDone)          \
  X(TotFileMergeIntroductionsSkipped) X(TotFileMergeIntroductionsObsoleted) X(CurFilesIneligibleForRemoval)    \
  X(TotSnapshotsRemovedFromMetaStore) X(TotMemMergeBeg) X(TotMemMergeErr) X(TotMemMergeDone)                   \
  X(TotMemMergePlinthBeg) X(TotMemMergePlinthEnd) X(TotMemMergePlinthTime) X(MaxMemMergePlinthTime)            \
  X(TotMemMergeSegments) X(TotMemorySegmentsAtRoot)

// No enumerator has an explicit value, so values run 0, 1, 2 and so on in list order. at() and
// Get() rely on this to index counters_.
enum class Stat : int {
#define NIMBO_TESSEL_STAT_ENUM(name) name,
  NIMBO_TESSEL_STATS(NIMBO_TESSEL_STAT_ENUM)
#undef NIMBO_TESSEL_STAT_ENUM
};

// The stringizing operator builds each name, so a stat's published name is its enumerator spelled
// the same way, e.g. Stat::TotUpdates is published as "TotUpdates".
inline constexpr std::array<std::string_view, 81> kStatNames = {
#define NIMBO_TESSEL_STAT_NAME(name) #name,
    NIMBO_TESSEL_STATS(NIMBO_TESSEL_STAT_NAME)
#undef NIMBO_TESSEL_STAT_NAME
};

class Stats {
 public:
  // Unsigned atomic addition wraps around on overflow.
  void Add(Stat stat, uint64_t n = 1) { at(stat).fetch_add(n, std::memory_order_relaxed); }
  // Replaces the value outright, for gauges such as the count of file segments at the root.
  void Set(Stat stat, uint64_t value) { at(stat).store(value, std::memory_order_relaxed); }
  // Raises the counter to `value` when that is larger.
  void Max(Stat stat, uint64_t value);
  // Reads counters_ directly because at() is non-const.
  uint64_t Get(Stat stat) const { return counters_[static_cast<int>(stat)].load(std::memory_order_relaxed); }

  // Every counter by name.
  boost::json::object ToJson() const;

 private:
  // Non-const, so only the writers go through it. It indexes by the enumerator's integer value.
  std::atomic<uint64_t>& at(Stat stat) { return counters_[static_cast<int>(stat)]; }

  // Value-initialized by {}, so every counter starts at zero. Its length follows kStatNames,
  // giving one slot per published name.
  std::array<std::atomic<uint64_t>, kStatNames.size()> counters_{};
};

}  // namespace nimbo::tessel
