#pragma once
// Reads one field's doc-value area (see ChunkedContentCoder for the
// layout): finds a document's chunk through the chunk offsets at the area's
// end, binary-searches the chunk's entry list, and decompresses the chunk's
// values once for all the documents asked of it. Every offset read from the
// area is checked against the area's bytes.
//
// Borrows the segment bytes, which must outlive the reader. A copy shares
// nothing mutable with the original, so each visiting state can hold its
// own. Not safe for concurrent use.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "plinth/v15/chunked_content_coder.h"
#include "util/error.h"

namespace nimbo::plinth::v15 {

class FieldDocValueReader {
 public:
  // Documents per chunk, whatever the segment's chunk mode.
  static constexpr uint64_t kChunkSize = 1024;

  // Loads the area [start, end) of `segment`: its chunk count and offsets.
  static Result<FieldDocValueReader> Load(std::span<const uint8_t> segment, uint64_t start, uint64_t end);

  uint64_t chunk_count() const { return chunk_ends_.size(); }

  // The value of `doc_num` (its terms, each followed by 0xFF), empty when
  // the document has none. The view stays valid until a document of another
  // chunk is asked for, or the reader is destroyed.
  Result<std::span<const uint8_t>> Value(uint64_t doc_num);

  using ValueVisitor = std::function<Status(uint64_t, std::span<const uint8_t>)>;
  // Calls `f` with (document number, value) for every document with a
  // value, in document order; values as Value() gives them. Stops at the
  // first error `f` answers. Fails on a chunk whose entry list is not as a
  // writer leaves it (documents of the chunk, ascending).
  Status ForEachValue(const ValueVisitor& f);
  // The same over the documents of one chunk. REQUIRES: chunk < chunk_count().
  Status ForEachValueInChunk(uint64_t chunk, const ValueVisitor& f);

  // A chunk as stored: its entry list and the Snappy block of its values,
  // views into the reader and the segment.
  struct StoredChunk {
    std::span<const ChunkedContentCoder::MetaData> entries;
    std::span<const uint8_t> compressed;
  };
  // Chunk `chunk` as stored, to be copied whole. Given only for a chunk
  // exactly as a writer leaves it (documents of the chunk ascending, every
  // value non-empty, a valid block holding them all), so that a copy says
  // what re-adding its values would; none otherwise, or for an empty chunk.
  // Valid until another chunk is loaded. REQUIRES: chunk < chunk_count().
  Result<std::optional<StoredChunk>> Stored(uint64_t chunk);

  // Calls `f` with each term of a value.
  template <typename F>
  static void ForEachTerm(std::span<const uint8_t> value, F&& f) {
    size_t from = 0;
    for (size_t i = 0; i < value.size(); ++i) {
      if (value[i] == 0xFF) {
        f(value.subspan(from, i - from));
        from = i + 1;
      }
    }
  }

 private:
  static constexpr uint64_t kNoChunk = ~uint64_t{0};

  Status LoadChunk(uint64_t chunk);
  // Whether the loaded chunk's documents ascend strictly and all belong to
  // it, as written: then entry i is what Value finds for its document.
  bool EntriesInPlace(uint64_t chunk) const;
  // The value of `doc_num` lying at [start, end) of the loaded chunk.
  Result<std::span<const uint8_t>> ValueAt(uint64_t doc_num, uint64_t start, uint64_t end);

  std::span<const uint8_t> chunks_;      // the chunk bytes at the area's start
  std::vector<uint64_t> chunk_ends_;     // cumulative, from the area's start
  uint64_t loaded_ = kNoChunk;
  std::vector<ChunkedContentCoder::MetaData> entries_;  // of the loaded chunk
  std::span<const uint8_t> compressed_;                 // of the loaded chunk
  bool uncompressed_ = false;
  std::string data_;  // the loaded chunk's values, once decompressed
};

}  // namespace nimbo::plinth::v15
