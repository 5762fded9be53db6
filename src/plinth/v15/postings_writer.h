#pragma once
// Writes the postings of one term, for building and merging alike: the
// term's frequency/norm stream, its location stream, then its postings
// record (uvarint frequency-stream offset, uvarint location-stream offset or
// 0, uvarint bitmap length, the bitmap in the portable Roaring
// serialization). What it returns is the term's dictionary value: the
// record's offset, a 1-hit value standing for the whole term, or 0 for a
// term without documents, which gets no dictionary entry.
//
// Keeps a serialization buffer across terms. Not safe for concurrent use.

#include <roaring/roaring.hh>

#include <cstdint>
#include <optional>
#include <vector>

#include "plinth/v15/chunked_int_coder.h"
#include "plinth/v15/count_hash_writer.h"
#include "plinth/v15/one_hit.h"
#include "util/error.h"

namespace nimbo::plinth::v15 {

class PostingsWriter {
 public:
  // `one_hit` is given when the caller has found the term eligible for a
  // 1-hit value (one document, frequency 1, no locations); it is used only
  // when the bitmap holds exactly that one document and its number fits 31
  // bits, and then nothing is written. REQUIRES: both coders closed.
  Result<uint64_t> Write(const Roaring& postings, ChunkedIntCoder* freqs, ChunkedIntCoder* locs,
                         const std::optional<OneHit>& one_hit, CountHashWriter* w);

 private:
  std::vector<char> bitmap_buf_;
};

}  // namespace nimbo::plinth::v15
