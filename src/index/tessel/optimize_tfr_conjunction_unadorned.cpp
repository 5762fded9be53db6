/*
 * Replaces the conjunction with one unadorned reader, choosing an iterator per segment. An empty
 * iterator is used when any reader is empty, when two one-hit readers name different documents, or
 * when a one-hit document is missing from some bitmap. Otherwise a surviving one-hit gives a
 * one-hit iterator, and all bitmaps give their intersection. Any opaque reader in a segment
 * returns null, leaving the readers as they were.
 */
#include "index/tessel/optimize_tfr_conjunction_unadorned.h"

#include <algorithm>

#include "index/tessel/empty_postings_iterator.h"
#include "index/tessel/index_snapshot_term_field_reader.h"
#include "index/tessel/optimize_settings.h"
#include "index/tessel/unadorned_postings_iterator_1hit.h"
#include "index/tessel/unadorned_postings_iterator_bitmap.h"

namespace nimbo::tessel {

Result<std::unique_ptr<index::Optimized>> OptimizeTFRConjunctionUnadorned::Finish() {
  if (tfrs_.size() < 2) return nullptr;
  std::vector<std::unique_ptr<segment::PostingsIterator>> iterators(numSegments());
  std::vector<const Roaring*> bitmaps;
  for (size_t segment = 0; segment < iterators.size(); ++segment) {
    bitmaps.clear();
    std::optional<uint64_t> oneHit;
    bool empty = false;
    // Once a segment is known to be empty, its later readers are not looked at, so an opaque one
    // after that point does not stop the optimisation.
    for (size_t reader = 0; reader < tfrs_.size() && !empty; ++reader) {
      const SegmentDocs docs = docsOf(iterator(reader, segment));
      switch (docs.kind) {
        case SegmentDocs::Kind::kOpaque:
          return nullptr;
        case SegmentDocs::Kind::kEmpty:
          empty = true;
          break;
        case SegmentDocs::Kind::kOneHit:
          // For example, one-hits on documents 5 and 9 cannot both match, so the segment is empty.
          empty = oneHit.has_value() && *oneHit != docs.docNum;
          oneHit = docs.docNum;
          break;
        case SegmentDocs::Kind::kBitmap:
          empty = docs.bitmap->isEmpty();
          bitmaps.push_back(docs.bitmap);
          break;
      }
    }
    // A single one-hit document survives only if every bitmap in the segment contains it.
    if (empty || (oneHit.has_value() && !std::all_of(bitmaps.begin(), bitmaps.end(), [&](const Roaring* bitmap) {
                   return bitmap->contains(static_cast<uint32_t>(*oneHit));
                 }))) {
      iterators[segment] = std::make_unique<EmptyPostingsIterator>();
    } else if (oneHit.has_value()) {
      iterators[segment] = std::make_unique<UnadornedPostingsIterator1Hit>(*oneHit);
    } else {
      // Here every reader was a non-empty bitmap and there are at least two readers, so bitmaps[0]
      // exists.
      Roaring all = *bitmaps[0];
      for (size_t i = 1; i < bitmaps.size(); ++i) all &= *bitmaps[i];
      iterators[segment] = std::make_unique<UnadornedPostingsIteratorBitmap>(std::move(all));
    }
  }
  return IndexSnapshotTermFieldReader::NewUnadorned(snapshot_, OptimizeTFRConjunctionUnadornedField,
                                                    OptimizeTFRConjunctionUnadornedTerm, std::move(iterators));
}

}  // namespace nimbo::tessel
