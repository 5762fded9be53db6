#pragma once
// Writes the postings of one term, for building and merging alike: the
// term's frequency/norm stream, its location stream, then its postings
// record (uvarint frequency-stream offset, uvarint location-stream offset or
// 0, uvarint bitmap length, the bitmap in the portable Roaring
// serialization). What it returns is the term's dictionary value: the
// record's offset, a 1-hit value standing for the whole term, or 0 for a
// term without documents, which gets no dictionary entry.
//
// A term's bytes are assembled in one buffer kept across terms and handed
// to the writer at once. Not safe for concurrent use.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "plinth/v15/chunked_int_coder.h"
#include "plinth/v15/count_hash_writer.h"
#include "plinth/v15/one_hit.h"
#include "util/error.h"

namespace nimbo::plinth::v15 {

class PostingsWriter {
 public:
  // `docs` are the term's documents, ascending. `one_hit` is given when the
  // caller has found the term eligible for a 1-hit value (one document,
  // frequency 1, no locations); it is used only when `docs` is exactly that
  // one document and its number fits 31 bits, and then nothing is written.
  // REQUIRES: both coders closed.
  Result<uint64_t> Write(std::span<const uint32_t> docs, const ChunkedIntCoder& freqs, const ChunkedIntCoder& locs,
                         const std::optional<OneHit>& one_hit, CountHashWriter* w);

 private:
  std::vector<uint8_t> buf_;
};

}  // namespace nimbo::plinth::v15
