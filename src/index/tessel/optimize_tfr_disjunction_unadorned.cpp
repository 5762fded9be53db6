/*
 * Merges the per-segment documents of two or more borrowed term readers into one unadorned reader
 * that matches any of their documents. For each segment it classifies every reader's iterator with
 * docsOf. It unions the bitmaps and adds the single hits, then wraps the result in a bitmap
 * iterator. The per-segment iterators, in segment order, become the new reader built on the same
 * snapshot.
 */
#include "index/tessel/optimize_tfr_disjunction_unadorned.h"

#include <roaring/roaring.h>

#include "index/tessel/index_snapshot_term_field_reader.h"
#include "index/tessel/optimize_settings.h"
#include "index/tessel/unadorned_postings_iterator_bitmap.h"

namespace nimbo::tessel {

Result<std::unique_ptr<index::Optimized>> OptimizeTFRDisjunctionUnadorned::Finish() {
  // With no reader or one reader there is nothing to merge, so no optimised reader is answered.
  if (tfrs_.size() < 2) return nullptr;
  // One slot per snapshot segment, filled in order; it is indexed like each reader's own
  // Iterators().
  std::vector<std::unique_ptr<segment::PostingsIterator>> iterators(numSegments());
  std::vector<const roaring_bitmap_t*> bitmaps;  // of the readers' iterators
  std::vector<uint32_t> oneHits;
  for (size_t segment = 0; segment < iterators.size(); ++segment) {
    bitmaps.clear();
    oneHits.clear();
    for (size_t reader = 0; reader < tfrs_.size(); ++reader) {
      const SegmentDocs docs = docsOf(iterator(reader, segment));
      switch (docs.kind) {
        case SegmentDocs::Kind::kOpaque:
          // One opaque iterator in any segment abandons the whole optimisation, even if earlier
          // segments were already merged.
          return nullptr;
        case SegmentDocs::Kind::kEmpty:
          break;
        case SegmentDocs::Kind::kOneHit:
          oneHits.push_back(static_cast<uint32_t>(docs.docNum));
          break;
        case SegmentDocs::Kind::kBitmap:
          bitmaps.push_back(&docs.bitmap->roaring);
          break;
      }
    }
    // Starts empty, so a segment where every reader is empty still gets an iterator, over no
    // documents.
    Roaring any;
    // With more than two bitmaps the many-way heap union is used. With two or fewer they are ORed
    // in place into the empty bitmap; for example {1,5} and {5,9} give {1,5,9}.
    if (bitmaps.size() > 2) {
      any = Roaring(roaring_bitmap_or_many_heap(static_cast<uint32_t>(bitmaps.size()), bitmaps.data()));
    } else {
      for (const roaring_bitmap_t* bitmap : bitmaps) roaring_bitmap_or_inplace(&any.roaring, bitmap);
    }
    // Single hits go in together after the union; for example {1,5} plus hits 7 and 5 gives
    // {1,5,7}.
    if (!oneHits.empty()) any.addMany(oneHits.size(), oneHits.data());
    iterators[segment] = std::make_unique<UnadornedPostingsIteratorBitmap>(std::move(any));
  }
  return IndexSnapshotTermFieldReader::NewUnadorned(snapshot_, OptimizeTFRDisjunctionUnadornedField,
                                                    OptimizeTFRDisjunctionUnadornedTerm, std::move(iterators));
}

}  // namespace nimbo::tessel
