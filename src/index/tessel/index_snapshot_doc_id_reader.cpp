/*
 * Builds a bitmap of local document numbers for each segment of a snapshot, then walks the bitmaps
 * in segment order with one cursor each. Each bitmap holds either every live document or only
 * those matching the given external IDs. Each local number becomes an internal ID once the
 * segment's global offset is added. New must finish filling bitmaps_ before any cursor is reset on
 * it, because the cursors borrow the bitmaps. SeekToFirst, Seek and Next each move one segment's
 * cursor and then call settle, which steps forward past exhausted segments.
 */
#include "index/tessel/index_snapshot_doc_id_reader.h"

#include <limits>

#include "index/tessel/internal_id.h"

namespace nimbo::tessel {

Result<std::unique_ptr<IndexSnapshotDocIDReader>> IndexSnapshotDocIDReader::New(
    const IndexSnapshot& snapshot, std::optional<std::span<const std::string>> ids) {
  std::unique_ptr<IndexSnapshotDocIDReader> reader(new IndexSnapshotDocIDReader(snapshot));
  const auto& segments = snapshot.Segments();
  // A segment answers its bitmap from memory (a range, or a dictionary
  // lookup per ID), so the segments are asked in turn rather than by a
  // task each.
  reader->bitmaps_.reserve(segments.size());
  for (const auto& segment : segments) {
    // With IDs, each segment's lookup can fail, and the first failure ends New; the live set is
    // taken without a failure path.
    if (ids) {
      NIMBO_ASSIGN_OR_RETURN(Roaring numbers, segment->DocNumbers(*ids));
      reader->bitmaps_.push_back(std::move(numbers));
    } else {
      reader->bitmaps_.push_back(segment->DocNumbersLive());
    }
  }
  // The cursors are sized and reset only after every bitmap is pushed, since a later reallocation
  // of bitmaps_ would move the bitmaps out from under them.
  reader->iterators_.resize(segments.size());
  for (size_t i = 0; i < segments.size(); ++i) reader->iterators_[i].Reset(reader->bitmaps_[i]);
  return reader;
}

void IndexSnapshotDocIDReader::SeekToFirst() {
  segmentOffset_ = 0;
  // A snapshot with no segments has nothing to walk, and settle would otherwise index
  // iterators_[0].
  if (iterators_.empty()) return SetValid(false);
  iterators_[0].SeekToFirst();
  settle();
}

void IndexSnapshotDocIDReader::Seek(std::string_view id) {
  const std::optional<uint64_t> target = FirstNumberAtOrAfter(id);
  // When no number lies at or after the ID, the walk ends invalid.
  if (!target || iterators_.empty()) return SetValid(false);
  // Forward only: a reader already at or past the target stays where it is.
  if (Valid() && id_ >= id) return;
  const auto [segment, local] = snapshot_.SegmentAndLocal(*target);
  if (segment < segmentOffset_) return;  // the target lies behind
  segmentOffset_ = segment;
  if (local > std::numeric_limits<uint32_t>::max()) {
    // Past every local number of the segment: on to the next one.
    if (segmentOffset_ + 1 == iterators_.size()) return SetValid(false);
    iterators_[++segmentOffset_].SeekToFirst();
  } else {
    // Here local fits in 32 bits, so the cast keeps its value.
    iterators_[segment].Seek(static_cast<uint32_t>(local));
  }
  settle();
}

void IndexSnapshotDocIDReader::Next() {
  iterators_[segmentOffset_].Next();
  settle();
}

void IndexSnapshotDocIDReader::settle() {
  for (;;) {
    const plinth::v15::DocCursor& cursor = iterators_[segmentOffset_];
    if (cursor.Valid()) {
      // Example: with Offsets() {0, 100} and the cursor on local 7 of segment 1, the internal ID
      // encodes 107.
      SetInternalID(id_, snapshot_.Offsets()[segmentOffset_] + cursor.doc());
      return SetValid(true);
    }
    // segmentOffset_ stays on the last segment when the walk ends.
    if (segmentOffset_ + 1 == iterators_.size()) return SetValid(false);
    iterators_[++segmentOffset_].SeekToFirst();
  }
}

uint64_t IndexSnapshotDocIDReader::Size() const {
  // An estimate made of the object, the ID buffer and the cursors, plus each bitmap's serialized
  // size.
  uint64_t size = sizeof(*this) + id_.size() + iterators_.size() * sizeof(plinth::v15::DocCursor);
  for (const Roaring& bitmap : bitmaps_) size += bitmap.getSizeInBytes();
  return size;
}

}  // namespace nimbo::tessel
