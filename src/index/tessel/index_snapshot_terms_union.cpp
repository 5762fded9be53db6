/*
 * Builds one reader for a union of terms in a field by collapsing, segment by segment, every
 * term's postings into a single bitmap of local document numbers, then wrapping one bitmap
 * iterator per segment in an unadorned term field reader. Any term whose postings in any segment
 * cannot be turned into a document set abandons the whole union.
 */
#include "index/tessel/index_snapshot_terms_union.h"

#include <roaring/roaring.hh>

#include <utility>
#include <vector>

#include "index/tessel/optimize_settings.h"
#include "index/tessel/optimize_tfr_group.h"
#include "index/tessel/unadorned_postings_iterator_bitmap.h"

namespace nimbo::tessel {

// The postings list and iterator are handed back into each lookup, so every term of every segment
// reuses the same two objects.
Result<std::unique_ptr<IndexSnapshotTermFieldReader>> NewTermsUnionReader(IndexSnapshot* snapshot,
                                                                          std::string_view field,
                                                                          std::span<const std::string> terms) {
  std::vector<std::unique_ptr<segment::PostingsIterator>> iterators;
  iterators.reserve(snapshot->Segments().size());
  std::unique_ptr<segment::PostingsList> list;
  std::unique_ptr<segment::PostingsIterator> it;
  for (const auto& segment : snapshot->Segments()) {
    NIMBO_ASSIGN_OR_RETURN(auto dict, segment->Segment().Dictionary(field));
    Roaring any;
    for (const std::string& term : terms) {
      NIMBO_ASSIGN_OR_RETURN(list, dict->PostingsList(term, segment->Deleted(), std::move(list)));
      NIMBO_ASSIGN_OR_RETURN(it, list->Iterator(false, false, false, std::move(it)));
      // Only the document numbers are kept: frequencies, norms and term vectors were turned off
      // when the iterator was made.
      const auto docs = OptimizeTFRGroup::docsOf(*it);
      switch (docs.kind) {
        case OptimizeTFRGroup::SegmentDocs::Kind::kOpaque:
          // One unreadable posting set ends the whole union, even after earlier segments were
          // already collected.
          return nullptr;
        case OptimizeTFRGroup::SegmentDocs::Kind::kEmpty:
          break;
        case OptimizeTFRGroup::SegmentDocs::Kind::kOneHit:
          any.add(static_cast<uint32_t>(docs.docNum));
          break;
        case OptimizeTFRGroup::SegmentDocs::Kind::kBitmap:
          any |= *docs.bitmap;
          break;
      }
    }
    // Every segment gets exactly one iterator, even with an empty bitmap, so iterators stay
    // aligned with the snapshot's segments and their offsets.
    iterators.push_back(std::make_unique<UnadornedPostingsIteratorBitmap>(std::move(any)));
  }
  // The reader is labelled with the fixed disjunction field and term rather than the field and
  // terms asked for.
  return IndexSnapshotTermFieldReader::NewUnadorned(snapshot, OptimizeTFRDisjunctionUnadornedField,
                                                    OptimizeTFRDisjunctionUnadornedTerm, std::move(iterators));
}

}  // namespace nimbo::tessel
