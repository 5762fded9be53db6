#pragma once
// One segment as a snapshot sees it: the immutable segment plus the local
// numbers deleted from it so far. Immutable once built, and shared by every
// snapshot in which the segment's deletions are the same; a change of
// deletions makes a new SegmentSnapshot over the same segment and cache.
//
// Safe for concurrent use.

#include <roaring/roaring.hh>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "index/tessel/cached_docs.h"
#include "segment/segment.h"
#include "util/error.h"

namespace nimbo::tessel {

class SegmentSnapshot {
 public:
  // `deleted` may be null or empty for a segment without deletions; the
  // cache belongs to the segment and is shared with every SegmentSnapshot of
  // it.
  SegmentSnapshot(uint64_t id, std::shared_ptr<segment::Segment> segment, std::shared_ptr<const Roaring> deleted,
                  std::shared_ptr<CachedDocs> cachedDocs, std::string_view creator);

  uint64_t Id() const { return id_; }
  segment::Segment& Segment() const { return *segment_; }
  const std::shared_ptr<segment::Segment>& SharedSegment() const { return segment_; }
  // Null when nothing is deleted.
  const Roaring* Deleted() const { return deleted_.get(); }
  const std::shared_ptr<const Roaring>& SharedDeleted() const { return deleted_; }
  CachedDocs& Cache() const { return *cachedDocs_; }
  const std::shared_ptr<CachedDocs>& SharedCache() const { return cachedDocs_; }
  std::string_view Creator() const { return creator_; }

  // Live documents.
  uint64_t Count() const { return segment_->Count() - deletedCount_; }
  // Documents including deleted ones: the span of local numbers.
  uint64_t FullSize() const { return segment_->Count(); }
  uint64_t LiveSize() const { return Count(); }
  // Live local numbers of the documents with these IDs.
  Result<Roaring> DocNumbers(std::span<const std::string> ids) const;
  // Every live local number.
  Roaring DocNumbersLive() const;
  // The segment, the deletions and the doc-value cache, in bytes.
  uint64_t Size() const;
  // A segment written to a file (not one kept only in memory).
  bool Persisted() const;

 private:
  uint64_t id_;
  std::shared_ptr<segment::Segment> segment_;
  std::shared_ptr<const Roaring> deleted_;
  uint64_t deletedCount_;
  std::shared_ptr<CachedDocs> cachedDocs_;
  std::string creator_;
};

}  // namespace nimbo::tessel
