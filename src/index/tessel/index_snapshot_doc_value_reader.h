#pragma once
// The doc values of a set of fields, document by document, over a
// snapshot's segments. Fields a segment stores doc values for are read
// from the segment; the others are rebuilt from the segment's postings on
// first use and cached with the segment (cached_docs.h).
//
// Borrows the snapshot, which must outlive it. Not safe for concurrent
// use: it keeps the segment's visit state from one call to the next, which
// pays off when IDs come in ascending order.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "index/doc_value_reader.h"
#include "index/tessel/cached_docs.h"
#include "index/tessel/index_snapshot.h"
#include "segment/segment.h"

namespace nimbo::tessel {

class IndexSnapshotDocValueReader final : public index::DocValueReader {
 public:
  IndexSnapshotDocValueReader(const IndexSnapshot& snapshot, std::vector<std::string> fields)
      : snapshot_(snapshot), fields_(std::move(fields)) {}

  Status VisitDocValues(std::string_view id, const analysed::DocValueVisitor& visitor) override;

 private:
  // Works out, for the segment just entered, which fields come from the
  // cache, and prepares those the cache lacks.
  Status enterSegment(const SegmentSnapshot& segment, segment::DocValueVisitable* visitable);

  const IndexSnapshot& snapshot_;
  std::vector<std::string> fields_;
  std::unique_ptr<segment::DocVisitState> dvs_;
  std::optional<size_t> currSegmentIndex_;
  // Of the current segment: the requested fields it lacks doc values for
  // (in request order), unknown until worked out; their cache entries;
  // whether the segment has doc values for any requested field; and the
  // segment as a doc-value source (null when it is none).
  std::optional<std::vector<std::string>> currCachedFields_;
  std::vector<std::pair<const CachedDocs::FieldDocs*, std::string_view>> cachedEntries_;
  bool segmentHasDocValues_ = false;
  segment::DocValueVisitable* currVisitable_ = nullptr;
};

}  // namespace nimbo::tessel
