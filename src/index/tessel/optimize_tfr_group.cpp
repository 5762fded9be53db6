/*
 * Classifies a term reader's iterator in one segment as empty, a single hit, a bitmap or opaque.
 * It also indexes the borrowed readers' iterators by reader and segment, for the group
 * optimisations built on it.
 */
#include "index/tessel/optimize_tfr_group.h"

#include "index/tessel/empty_postings_iterator.h"
#include "index/tessel/index_snapshot.h"
#include "index/tessel/index_snapshot_term_field_reader.h"

namespace nimbo::tessel {

OptimizeTFRGroup::SegmentDocs OptimizeTFRGroup::docsOf(segment::PostingsIterator& iterator) {
  // The empty iterator is checked first, so it counts as kEmpty even if it is also optimizable.
  if (dynamic_cast<EmptyPostingsIterator*>(&iterator) != nullptr) return {.kind = SegmentDocs::Kind::kEmpty};
  auto* optimizable = dynamic_cast<segment::OptimizablePostingsIterator*>(&iterator);
  // A default SegmentDocs is kOpaque: any iterator that is neither empty nor optimizable.
  if (optimizable == nullptr) return {};
  // A single hit wins over the bitmap; only when DocNum1Hit has no value is ActualBitmap used.
  if (const std::optional<uint64_t> docNum = optimizable->DocNum1Hit()) {
    return {.kind = SegmentDocs::Kind::kOneHit, .docNum = *docNum, .optimizable = optimizable};
  }
  return {.kind = SegmentDocs::Kind::kBitmap, .bitmap = &optimizable->ActualBitmap(), .optimizable = optimizable};
}

segment::PostingsIterator& OptimizeTFRGroup::iterator(size_t reader, size_t segment) const {
  // Requires reader < tfrs_.size() and segment below that reader's number of iterators; neither is
  // checked.
  return *tfrs_[reader]->Iterators()[segment];
}

size_t OptimizeTFRGroup::numSegments() const { return snapshot_->Segments().size(); }

}  // namespace nimbo::tessel
