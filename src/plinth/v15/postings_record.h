#pragma once
// The postings record a term's dictionary value points to (unless the value
// is a 1-hit value): uvarint offset of the frequency/norm stream, uvarint
// offset of the location stream (0: none), uvarint bitmap length, then the
// term's documents as a bitmap in the portable serialization.

#include <cstdint>
#include <span>

#include "util/error.h"

namespace nimbo::plinth::v15 {

struct PostingsRecord {
  uint64_t freqOffset = 0;
  uint64_t locOffset = 0;
  std::span<const uint8_t> bitmap;  // a view of the segment bytes
};

// Parses the record at `offset` of `segment`; fails on a record that runs
// past the segment's end.
Result<PostingsRecord> ReadPostingsRecord(std::span<const uint8_t> segment, uint64_t offset);

}  // namespace nimbo::plinth::v15
