/*
 * Holds one term's postings in one of three modes chosen by Read: empty, a single hit decoded from
 * the dictionary value, or a bitmap loaded from the postings record. In bitmap mode the list also
 * keeps the offsets of the frequency and location streams and the chunk size. Count and the
 * iterator apply the excluded bitmap, and OrInto ignores it. Reset sets the segment and exclusions
 * before Read fills the list for a term.
 */
#include "plinth/v15/chunked_postings_list.h"

#include <fmt/core.h>

#include <utility>

#include "plinth/v15/chunk_mode.h"
#include "plinth/v15/chunked_postings_iterator.h"
#include "plinth/v15/one_hit.h"
#include "plinth/v15/postings_record.h"
#include "plinth/v15/reuse.h"
#include "plinth/v15/roaring_io.h"
#include "plinth/v15/segment_base.h"

namespace nimbo::plinth::v15 {

void ChunkedPostingsList::Reset(const SegmentBase* segment, const Roaring* excluded) {
  segment_ = segment;
  excluded_ = excluded;
  mode_ = Mode::kEmpty;
  freq_offset_ = loc_offset_ = doc_num_1hit_ = norm_bits_1hit_ = chunk_size_ = 0;
  // Clearing keeps the bitmap's storage for the next term.
  roaring_bitmap_clear(&postings_.roaring);
}

Status ChunkedPostingsList::Read(uint64_t value) {
  if (IsOneHit(value)) {
    const OneHit hit = DecodeOneHit(value);
    mode_ = Mode::kOneHit;
    doc_num_1hit_ = hit.docNum;
    norm_bits_1hit_ = hit.normBits;
    return {};
  }
  // The mode is set to empty before reading, so a failure part-way leaves a list that counts 0 and
  // iterates nothing, even if postings_ was partly filled.
  mode_ = Mode::kEmpty;
  NIMBO_ASSIGN_OR_RETURN(auto record, ReadPostingsRecord(segment_->mem(), value));
  NIMBO_RETURN_IF_ERROR(ReadPortableBitmap(record.bitmap, segment_->layout().numDocs, &postings_));
  NIMBO_ASSIGN_OR_RETURN(auto chunk_size,
                         ChunkSize(segment_->layout().chunkMode, postings_.cardinality(), segment_->layout().numDocs));
  freq_offset_ = record.freqOffset;
  loc_offset_ = record.locOffset;
  chunk_size_ = chunk_size;
  mode_ = Mode::kBitmap;
  return {};
}

uint64_t ChunkedPostingsList::Count() const {
  switch (mode_) {
    case Mode::kEmpty:
      return 0;
    case Mode::kOneHit:
      return excluded_ != nullptr && excluded_->contains(static_cast<uint32_t>(doc_num_1hit_)) ? 0 : 1;
    case Mode::kBitmap:
      break;
  }
  const uint64_t n = postings_.cardinality();
  // Only excluded documents that are postings are subtracted: 10 postings with 3 of them excluded
  // give 7.
  return excluded_ == nullptr ? n : n - postings_.and_cardinality(*excluded_);
}

Result<std::unique_ptr<segment::PostingsIterator>> ChunkedPostingsList::Iterator(
    bool frequencies, bool norms, bool locations, std::unique_ptr<segment::PostingsIterator> reuse) const {
  std::unique_ptr<ChunkedPostingsIterator> it = ReuseOrMake<ChunkedPostingsIterator>(std::move(reuse));
  // The frequency stream is needed for frequencies, norms or locations, since location entries are
  // found through the frequency heads.
  NIMBO_RETURN_IF_ERROR(it->Reset(*this, frequencies || norms || locations, locations));
  return it;
}

// The bitmap adds its size in bytes as Roaring reports it.
uint64_t ChunkedPostingsList::Size() const { return sizeof(ChunkedPostingsList) + postings_.getSizeInBytes(); }

void ChunkedPostingsList::OrInto(Roaring* out) const {
  if (mode_ == Mode::kOneHit) {
    out->add(static_cast<uint32_t>(doc_num_1hit_));
  } else if (mode_ == Mode::kBitmap) {
    *out |= postings_;
  }
}

}  // namespace nimbo::plinth::v15
