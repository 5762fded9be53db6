#include "index/tessel/index_snapshot_doc_value_reader.h"

#include <algorithm>

#include "index/tessel/internal_id.h"

namespace nimbo::tessel {

Status IndexSnapshotDocValueReader::VisitDocValues(std::string_view id, const analysed::DocValueVisitor& visitor) {
  NIMBO_ASSIGN_OR_RETURN(const uint64_t global, NumberOfInternalID(id));
  if (snapshot_.Segments().empty()) return {};
  const auto [index, local] = snapshot_.SegmentAndLocal(global);
  // Beyond the last document: nothing to visit.
  if (local >= snapshot_.Segments()[index]->FullSize()) return {};
  if (currSegmentIndex_ != index) {
    currSegmentIndex_ = index;
    currCachedFields_.reset();
  }
  const SegmentSnapshot& segment = *snapshot_.Segments()[index];
  if (!currCachedFields_) {
    currVisitable_ = dynamic_cast<segment::DocValueVisitable*>(&segment.Segment());
    NIMBO_RETURN_IF_ERROR(enterSegment(segment, currVisitable_));
  }

  if (currVisitable_ != nullptr && segmentHasDocValues_) {
    // The segment leaves out the requested fields it has no doc values for.
    NIMBO_ASSIGN_OR_RETURN(dvs_, currVisitable_->VisitDocValues(local, fields_, visitor, std::move(dvs_)));
  }
  for (const auto& [entry, field] : cachedEntries_) {
    NIMBO_RETURN_IF_ERROR(entry->Wait());
    entry->Visit(local, field, visitor);
  }
  return {};
}

Status IndexSnapshotDocValueReader::enterSegment(const SegmentSnapshot& segment,
                                                 segment::DocValueVisitable* visitable) {
  std::vector<std::string> withDocValues;
  if (visitable != nullptr) {
    NIMBO_ASSIGN_OR_RETURN(withDocValues, visitable->VisitableDocValueFields());
  }
  std::vector<std::string> cached;
  for (const std::string& field : fields_) {
    if (std::find(withDocValues.begin(), withDocValues.end(), field) == withDocValues.end()) {
      cached.push_back(field);
    }
  }
  // Asking the segment per document costs a field lookup per requested
  // field even when it stores none of them.
  segmentHasDocValues_ = cached.size() < fields_.size();
  currCachedFields_ = std::move(cached);

  CachedDocs& cache = segment.Cache();
  const bool cacheLacksSome = std::any_of(currCachedFields_->begin(), currCachedFields_->end(),
                                          [&](const std::string& field) { return cache.Find(field) == nullptr; });
  Status prepared;
  if (cacheLacksSome) prepared = cache.Prepare(segment.Segment(), *currCachedFields_);
  // Entries are looked up once per segment, failed ones included, so that
  // every later document of the segment reports the same failure.
  cachedEntries_.clear();
  for (const std::string& field : *currCachedFields_) {
    if (const CachedDocs::FieldDocs* entry = cache.Find(field)) cachedEntries_.emplace_back(entry, field);
  }
  return prepared;
}

}  // namespace nimbo::tessel
