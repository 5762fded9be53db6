/*
 * Answers document-number queries for one segment by taking the segment's numbers and subtracting
 * the deleted bitmap.
 */
#include "index/tessel/segment_snapshot.h"

namespace nimbo::tessel {

// Empty deletions are stored as null, so every later check is a single null test. deletedCount_
// reads deleted_ after it is set, because members initialize in declaration order.
SegmentSnapshot::SegmentSnapshot(uint64_t id, std::shared_ptr<segment::Segment> segment,
                                 std::shared_ptr<const Roaring> deleted, std::shared_ptr<CachedDocs> cachedDocs,
                                 std::string_view creator)
    : id_(id),
      segment_(std::move(segment)),
      deleted_(deleted && !deleted->isEmpty() ? std::move(deleted) : nullptr),
      deletedCount_(deleted_ ? deleted_->cardinality() : 0),
      cachedDocs_(std::move(cachedDocs)),
      creator_(creator) {}

Result<Roaring> SegmentSnapshot::DocNumbers(std::span<const std::string> ids) const {
  NIMBO_ASSIGN_OR_RETURN(Roaring numbers, segment_->DocNumbers(ids));
  if (deleted_) numbers -= *deleted_;
  return numbers;
}

Roaring SegmentSnapshot::DocNumbersLive() const {
  Roaring live;
  // The end of addRange is exclusive: FullSize 5 with {1, 3} deleted yields {0, 2, 4}. The guard
  // skips an empty segment.
  if (FullSize() > 0) live.addRange(0, FullSize());
  if (deleted_) live -= *deleted_;
  return live;
}

uint64_t SegmentSnapshot::Size() const {
  return segment_->Size() + (deleted_ ? deleted_->getSizeInBytes() : 0) + cachedDocs_->Size();
}

bool SegmentSnapshot::Persisted() const {
  return dynamic_cast<const segment::PersistedSegment*>(segment_.get()) != nullptr;
}

}  // namespace nimbo::tessel
