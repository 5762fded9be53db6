/*
 * In each segment where the first two readers' iterators are bitmaps, their intersection is
 * narrowed further by every later bitmap iterator. Each bitmap iterator taking part then has its
 * actual set replaced by the result. Non-bitmap iterators after the first two are left out.
 * Returns null.
 */
#include "index/tessel/optimize_tfr_conjunction.h"

namespace nimbo::tessel {

Result<std::unique_ptr<index::Optimized>> OptimizeTFRConjunction::Finish() {
  if (tfrs_.size() < 2) return nullptr;
  for (size_t segment = 0; segment < numSegments(); ++segment) {
    const SegmentDocs first = docsOf(iterator(0, segment));
    const SegmentDocs second = docsOf(iterator(1, segment));
    if (first.kind != SegmentDocs::Kind::kBitmap || second.kind != SegmentDocs::Kind::kBitmap) continue;
    Roaring both = *first.bitmap & *second.bitmap;
    std::vector<segment::OptimizablePostingsIterator*> narrowed = {first.optimizable, second.optimizable};
    for (size_t reader = 2; reader < tfrs_.size(); ++reader) {
      const SegmentDocs docs = docsOf(iterator(reader, segment));
      if (docs.kind != SegmentDocs::Kind::kBitmap) continue;
      both &= *docs.bitmap;
      narrowed.push_back(docs.optimizable);
    }
    // Each iterator but the last gets a copy; the last takes the intersection itself, saving one
    // copy.
    for (size_t i = 0; i + 1 < narrowed.size(); ++i) narrowed[i]->ReplaceActual(both);
    narrowed.back()->ReplaceActual(std::move(both));
  }
  return nullptr;
}

}  // namespace nimbo::tessel
