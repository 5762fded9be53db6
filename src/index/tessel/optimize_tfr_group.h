#pragma once
// The term readers of one searcher gathered for a group optimisation; each
// kind of optimisation derives its context from this and acts on the
// readers in Finish.
//
// Borrows the readers, which the searcher keeps open until Finish has
// answered and for as long as it uses what Finish changed.

#include <roaring/roaring.hh>

#include <cstdint>
#include <memory>
#include <vector>

#include "index/term_field_reader.h"
#include "segment/postings.h"

namespace nimbo::tessel {

class IndexSnapshot;
class IndexSnapshotTermFieldReader;

class OptimizeTFRGroup : public index::OptimizableContext {
 public:
  explicit OptimizeTFRGroup(IndexSnapshot* snapshot) : snapshot_(snapshot) {}

  IndexSnapshot* Snapshot() const { return snapshot_; }
  void Add(IndexSnapshotTermFieldReader* reader) { tfrs_.push_back(reader); }

  // What an optimisation can tell of one reader's iterator in a segment.
  struct SegmentDocs {
    enum class Kind {
      kEmpty,     // the engine's empty iterator: no documents
      kOpaque,    // not readable as a document set
      kOneHit,    // exactly `docNum`, not yet consumed
      kBitmap,    // the documents of `bitmap` (possibly none)
    };
    Kind kind = Kind::kOpaque;
    uint64_t docNum = 0;
    const Roaring* bitmap = nullptr;
    segment::OptimizablePostingsIterator* optimizable = nullptr;
  };
  static SegmentDocs docsOf(segment::PostingsIterator& iterator);

 protected:
  // The iterator of reader `reader` in segment `segment`.
  segment::PostingsIterator& iterator(size_t reader, size_t segment) const;
  size_t numSegments() const;

  IndexSnapshot* snapshot_;
  std::vector<IndexSnapshotTermFieldReader*> tfrs_;
};

}  // namespace nimbo::tessel
