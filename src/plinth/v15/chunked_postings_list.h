#pragma once
// The postings of one term of a version-15 segment: a view of its postings
// record (bitmap, frequency and location streams), a 1-hit value decoded in
// place, or nothing for an absent term.
//
// Borrows the segment and the excluded bitmap; see segment/postings.h for
// the reuse rules.

#include <roaring/roaring.hh>

#include <cstdint>
#include <memory>

#include "segment/postings.h"
#include "util/error.h"

namespace nimbo::plinth::v15 {

class SegmentBase;
class ChunkedPostingsIterator;

class ChunkedPostingsList final : public segment::PostingsList {
 public:
  // Empties the list for a term of `segment`; the bitmap's storage is kept.
  void Reset(const SegmentBase* segment, const Roaring* excluded);
  // Fills the list from a dictionary value: a 1-hit value or the offset of
  // a postings record.
  Status Read(uint64_t value);

  uint64_t Count() const override;
  Result<std::unique_ptr<segment::PostingsIterator>> Iterator(
      bool frequencies, bool norms, bool locations, std::unique_ptr<segment::PostingsIterator> reuse) const override;
  uint64_t Size() const override;

  // Adds the list's documents to `out`, ignoring exclusions.
  void OrInto(Roaring* out) const;

 private:
  friend class ChunkedPostingsIterator;
  enum class Mode : uint8_t { kEmpty, kOneHit, kBitmap };

  const SegmentBase* segment_ = nullptr;
  const Roaring* excluded_ = nullptr;
  Mode mode_ = Mode::kEmpty;
  uint64_t freq_offset_ = 0;
  uint64_t loc_offset_ = 0;
  uint64_t doc_num_1hit_ = 0;
  uint64_t norm_bits_1hit_ = 0;
  uint64_t chunk_size_ = 0;
  Roaring postings_;
};

}  // namespace nimbo::plinth::v15
