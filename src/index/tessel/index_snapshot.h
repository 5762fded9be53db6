#pragma once
// One immutable, point-in-time view of an engine's index: its segments in
// order, each with its deletions, and the internal key/values. Every batch,
// persist and merge makes a new snapshot; readers take one and keep it
// until they close, whatever happens to the index meanwhile.
//
// Lifetime: shared through std::shared_ptr, whose count is the snapshot's
// reference count; the engine's root holds one, every open reader another.
// When the last one goes the segments are released and the engine is told
// that the epoch's persisted record is no longer needed.
//
// Safe for concurrent use.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "index/tessel/engine_shared.h"
#include "index/tessel/recycled_term_reader.h"
#include "index/tessel/segment_snapshot.h"
#include "util/string_hash.h"

namespace nimbo::tessel {

using InternalMap = std::map<std::string, std::string, std::less<>>;

class IndexSnapshot {
 public:
  // Segments in order; offsets follow from their full sizes. `shared` is
  // null for a snapshot that belongs to no engine.
  static std::shared_ptr<IndexSnapshot> Make(std::shared_ptr<EngineShared> shared,
                                             std::vector<std::shared_ptr<const SegmentSnapshot>> segments,
                                             std::shared_ptr<const InternalMap> internal, uint64_t epoch,
                                             std::string_view creator);
  ~IndexSnapshot();
  IndexSnapshot(const IndexSnapshot&) = delete;
  IndexSnapshot& operator=(const IndexSnapshot&) = delete;

  const std::vector<std::shared_ptr<const SegmentSnapshot>>& Segments() const { return segments_; }
  // Per segment, the global number of its local document 0.
  const std::vector<uint64_t>& Offsets() const { return offsets_; }
  const InternalMap& Internal() const { return *internal_; }
  const std::shared_ptr<const InternalMap>& SharedInternal() const { return internal_; }
  uint64_t Epoch() const { return epoch_; }
  std::string_view Creator() const { return creator_; }
  // Estimated memory held by the snapshot's segments, in bytes.
  uint64_t Size() const { return size_; }
  // Null for a snapshot of no engine.
  EngineShared* Shared() const { return shared_.get(); }

  // Live documents over all segments.
  uint64_t DocCount() const;
  // The segment holding global number `global` and the local number in it.
  // REQUIRES: the snapshot has a segment.
  std::pair<size_t, uint64_t> SegmentAndLocal(uint64_t global) const;

  // The state of term readers handed back for reuse by later readers of the
  // same field, kept only while the snapshot is the engine's root. Take
  // answers the last one handed back, or none.
  std::optional<RecycledTermReader> TakeRecycledTermReader(std::string_view field);
  void RecycleTermReader(std::string_view field, RecycledTermReader reader);

 private:
  IndexSnapshot() = default;

  std::shared_ptr<EngineShared> shared_;
  std::vector<std::shared_ptr<const SegmentSnapshot>> segments_;
  std::vector<uint64_t> offsets_;
  std::shared_ptr<const InternalMap> internal_;
  uint64_t epoch_ = 0;
  std::string creator_;
  uint64_t size_ = 0;

  std::mutex m2_;  // guards fieldTFRs_
  std::unordered_map<std::string, std::vector<RecycledTermReader>, StringHash, std::equal_to<>> fieldTFRs_;
};

}  // namespace nimbo::tessel
