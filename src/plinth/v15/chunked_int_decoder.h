#pragma once
// Reads the header of a chunked uvarint stream (see ChunkedIntCoder) and
// hands out the bytes of one chunk at a time. The header is validated when
// it is loaded: every chunk lies inside the segment bytes, so a chunk view
// never reaches past them.
//
// Borrows the segment bytes, which must outlive the decoder and every chunk
// view. Reusable across streams: Reset() keeps the offsets' storage. Not safe
// for concurrent use.

#include <cstdint>
#include <span>
#include <vector>

#include "util/error.h"

namespace nimbo::plinth::v15 {

class ChunkedIntDecoder {
 public:
  // Loads the stream header at `offset` in `segment`. Offset 0 means the
  // stream was not written: every chunk is empty.
  Status Reset(std::span<const uint8_t> segment, uint64_t offset);

  uint64_t chunk_count() const { return ends_.size(); }

  // The bytes of chunk `i`. Fails with "tried to load freq chunk that
  // doesn't exist %d/(%d)" when the stream has no such chunk.
  Result<std::span<const uint8_t>> Chunk(uint64_t i) const;

  // The bytes of every chunk of the stream at `offset`, in order, checked
  // as Reset checks them: since chunks follow document order, these are
  // all documents' entries, for a reader that visits each one. Offset 0
  // gives no bytes. A view into `segment`.
  static Result<std::span<const uint8_t>> AllChunks(std::span<const uint8_t> segment, uint64_t offset);

 private:
  std::span<const uint8_t> data_;  // the chunk bytes, just past the header
  std::vector<uint64_t> ends_;     // cumulative end offsets into data_
  bool absent_ = true;
};

}  // namespace nimbo::plinth::v15
