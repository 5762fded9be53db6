#pragma once
// Iterates the postings of a version-15 list: documents from the bitmap,
// frequency/norm entries and locations decoded from the chunk of each
// document, skipping whole chunks on Seek.
//
// Borrows its list (and through it the segment); reused across lists
// without allocating once its buffers have grown. Not safe for concurrent
// use.

#include <roaring/roaring.hh>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "plinth/v15/byte_reader.h"
#include "plinth/v15/chunked_int_decoder.h"
#include "plinth/v15/doc_cursor.h"
#include "plinth/v15/posting_entries.h"
#include "segment/posting.h"
#include "segment/postings.h"
#include "util/error.h"

namespace nimbo::plinth::v15 {

class ChunkedPostingsList;

class ChunkedPostingsIterator final : public segment::PostingsIterator, public segment::OptimizablePostingsIterator {
 public:
  // Starts over on `list`, standing nowhere; fails when the list's entry
  // streams do not open.
  Status Reset(const ChunkedPostingsList& list, bool freq_norm, bool locations);

  void SeekToFirst() override { Seek(0); }
  void Seek(uint64_t number) override {
    if (Failed() || (Valid() && posting_.Number() >= number)) return;
    Step(number);
  }
  void Next() override { Step(0); }
  uint64_t Size() const override;

  const Roaring& ActualBitmap() const override;
  std::optional<uint64_t> DocNum1Hit() const override;
  void ReplaceActual(Roaring actual) override;

 private:
  // Moves to the first posting after the last one read that is at or
  // after `target`.
  void Step(uint64_t target);
  // The next document at or after `target` to return, positioning the
  // entry decoders on it when frequencies are read.
  Result<std::optional<uint64_t>> NextDocNum(uint64_t target);
  Status LoadChunk(uint64_t chunk);
  // Moves the decoders to the entry of document `n`, which is in the
  // postings bitmap.
  Status SeekEntry(uint64_t n);
  Status SkipEntry();
  // Reads the entries of the document the decoders stand on.
  Status ReadEntry();

  const ChunkedPostingsList* list_ = nullptr;
  bool one_hit_ = false;
  bool one_hit_consumed_ = true;
  bool include_freq_norm_ = false;
  bool include_locs_ = false;
  uint64_t chunk_size_ = 1;

  const Roaring* postings_ = nullptr;
  Roaring actual_bm_;  // only when it differs from the postings
  bool actual_is_postings_ = true;
  DocCursor all_;     // over the postings; the decoders follow it
  DocCursor actual_;  // over actual_bm_ when it differs

  ChunkedIntDecoder freq_decoder_;
  ChunkedIntDecoder loc_decoder_;
  static constexpr uint64_t kNoChunk = ~uint64_t{0};
  uint64_t curr_chunk_ = kNoChunk;
  // Documents of the loaded chunk: [chunk_start_, chunk_end_).
  uint64_t chunk_start_ = 0;
  uint64_t chunk_end_ = 0;
  // Unfiltered, frequencies without locations: Next can take the short way.
  bool fast_path_ = false;
  ByteReader freq_;  // over the loaded chunk of each stream
  ByteReader loc_;
  // The entry just read.
  uint64_t frequency_ = 0;
  uint64_t norm_bits_ = 0;
  bool has_locs_ = false;

  std::vector<LocationValue> loc_values_;
  std::vector<uint64_t> array_positions_;
  std::vector<segment::Location> locs_;
};

}  // namespace nimbo::plinth::v15
