#pragma once
// When the in-memory segments of logged batches are written to a file.
// They are durable in the batch log already, so the persister lets them
// gather: files a few hundred documents big instead of one per
// acknowledgement, fewer merges, and a log that a restart replays quickly.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "index/tessel/segment_snapshot.h"

namespace nimbo::tessel {

inline constexpr size_t kLoggedSegmentsPerPersist = 64;
inline constexpr uint64_t kLoggedBytesPerPersist = 16 << 20;
// How long the oldest may wait.
inline constexpr std::chrono::milliseconds kLoggedPersistDelay{1000};

// The in-memory segments of a root.
struct InMemorySegments {
  size_t count = 0;
  uint64_t bytes = 0;
  uint64_t documents = 0;

  // Due whatever their age.
  bool Due() const { return count >= kLoggedSegmentsPerPersist || bytes >= kLoggedBytesPerPersist; }
};

inline InMemorySegments InMemorySegmentsOf(const std::vector<std::shared_ptr<const SegmentSnapshot>>& segments) {
  InMemorySegments inMemory;
  for (const auto& segment : segments) {
    if (segment->Persisted()) continue;
    ++inMemory.count;
    inMemory.bytes += segment->Size();
    inMemory.documents += segment->Count();
  }
  return inMemory;
}

}  // namespace nimbo::tessel
