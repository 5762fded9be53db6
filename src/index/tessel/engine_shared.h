#pragma once
// What an engine shares with its snapshots. A snapshot may be released
// after its engine has closed (a reader closed late), so it reaches the
// engine only through this record, which lives as long as either.
//
// Safe for concurrent use.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "index/tessel/stats.h"

namespace nimbo::tessel {

struct EngineShared {
  Stats stats;
  // The epoch of the engine's root snapshot.
  std::atomic<uint64_t> rootEpoch{0};

  // Records that the snapshot of `epoch` was released, so that its
  // persisted record may be removed.
  void SnapshotReleased(uint64_t epoch) {
    std::lock_guard lock(releasedMu);
    eligibleForRemoval.push_back(epoch);
  }

  std::mutex releasedMu;
  // Epochs of released snapshots, in release order.
  std::vector<uint64_t> eligibleForRemoval;
};

}  // namespace nimbo::tessel
