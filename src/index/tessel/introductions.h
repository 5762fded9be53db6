#pragma once
// The changes that batches, the persister and the merger hand to the
// introducer, the one task that replaces the engine's root snapshot. The
// sender keeps a reference and waits for `applied`; the introducer keeps
// one while it works, so either may let go first.

#include <roaring/roaring.hh>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "index/engine_batch.h"
#include "index/tessel/batch_log.h"
#include "index/tessel/completion.h"
#include "index/tessel/index_snapshot.h"
#include "segment/segment.h"

namespace nimbo::tessel {

// One batch.
struct SegmentIntroduction {
  uint64_t id = 0;
  // The batch's documents as a new segment; null for a batch of deletions.
  std::shared_ptr<segment::Segment> data;
  // Per segment ID of the root the batch was prepared against, the local
  // numbers (deleted ones included) of the batch's IDs.
  std::unordered_map<uint64_t, Roaring> obsoletes;
  // Every ID the batch updates or deletes.
  std::vector<std::string> ids;
  // Key → value, or none to delete the key.
  std::vector<std::pair<std::string, std::optional<std::string>>> internal;
  Completion applied;
  // Completed once the batch is on disk; null for batches that do not wait
  // or are logged.
  std::shared_ptr<Completion> persisted;
  index::Batch::PersistedCallbackFn persistedCallback;
  // The batch's record for the batch log, which the introducer appends;
  // empty for batches that are not logged. A batch whose record cannot be
  // appended waits for the persister instead.
  std::string logRecord;
  // Where the appended record ends.
  std::optional<BatchLog::Position> loggedAt;
};

// In-memory segments of the root replaced by the files they were written to.
struct PersistIntroduction {
  std::unordered_map<uint64_t, std::shared_ptr<segment::Segment>> persisted;
  Completion applied;
};

// Segments replaced by the one segment they were merged into.
struct SegmentMerge {
  uint64_t id = 0;
  // Per merged segment ID, the segment as it was when the merge was
  // planned; null for a segment that had no live documents then.
  std::unordered_map<uint64_t, std::shared_ptr<const SegmentSnapshot>> old;
  // Per merged segment ID, each old local number's new number, or
  // segment::kDropped.
  std::unordered_map<uint64_t, std::vector<uint64_t>> oldNewDocNums;
  // Null when every input was empty.
  std::shared_ptr<segment::Segment> newSegment;

  Completion applied;
  // Set before `applied` completes: the snapshot the merge made (one
  // reference for the sender), and whether the new segment was left out
  // because all its documents were deleted meanwhile.
  std::shared_ptr<IndexSnapshot> snapshot;
  bool skipped = false;
};

using Introduction = std::variant<std::shared_ptr<SegmentIntroduction>, std::shared_ptr<PersistIntroduction>,
                                  std::shared_ptr<SegmentMerge>>;

}  // namespace nimbo::tessel
