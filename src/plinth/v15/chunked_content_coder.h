#pragma once
// Writes one field's doc-value area: each document's value (its terms in
// the field, each followed by 0xFF), grouped into chunks of `chunk_size`
// document numbers. A chunk is its entry list (uvarint count, then per
// document a uvarint number and the uvarint end offset of its value in the
// uncompressed chunk) followed by the Snappy block of the values. After the
// chunks come each chunk's cumulative end offset (uvarints, from the start
// of the area), the byte length of that list (u64) and the chunk count
// (u64), so a reader finds everything from the area's end.
//
// Chunk 0 is always written, even without documents; later chunks without
// documents take no bytes. Not safe for concurrent use.

#include <cstdint>
#include <span>
#include <vector>

#include "plinth/v15/count_hash_writer.h"
#include "util/error.h"

namespace nimbo::plinth::v15 {

class ChunkedContentCoder {
 public:
  // One entry of a chunk's list.
  struct MetaData {
    uint64_t DocNum;
    uint64_t DocDvOffset;  // end of the document's value in the chunk data
  };

  // `w` is borrowed and must outlive the coder. With `progressive_write`,
  // each chunk goes to the writer as soon as it is finished instead of
  // being kept until Write. REQUIRES: chunk_size > 0.
  ChunkedContentCoder(uint64_t chunk_size, uint64_t max_doc_num, CountHashWriter* w, bool progressive_write);

  // Appends the value of `doc_num`. REQUIRES: doc_num <= max_doc_num and
  // above the document of the previous call. Fails only when a finished
  // chunk is written progressively and the writer fails.
  Status Add(uint64_t doc_num, std::span<const uint8_t> value);

  // Appends chunk `chunk` whole, as a coder of the same layout wrote it:
  // its entries (document numbers already this coder's, all in `chunk`,
  // ascending) and the Snappy block of its values, copied as they stand. A
  // merge uses it for chunks that keep all their documents, sparing the
  // decompression and compression. REQUIRES: nothing added to `chunk` or a
  // later chunk yet.
  Status AddChunk(uint64_t chunk, std::span<const MetaData> entries, std::span<const uint8_t> compressed);

  // Finishes the open chunk.
  Status FlushContents();

  // Writes what is left of the chunks, then the offset list and the two
  // trailing u64s. Returns the bytes this call wrote.
  // REQUIRES: FlushContents since the last Add.
  Result<uint64_t> Write();

  // Empties the coder for another field with the same chunk layout.
  void Reset();

 private:
  uint64_t chunk_size_;
  CountHashWriter* w_;
  bool progressive_write_;
  std::vector<uint64_t> chunk_lens_;
  std::vector<uint8_t> final_;  // finished chunks not yet written
  std::vector<uint8_t> chunk_meta_buf_;
  std::vector<uint8_t> chunk_buf_;  // uncompressed values of the open chunk
  std::vector<MetaData> chunk_meta_;
  std::vector<uint8_t> compressed_;
  std::vector<uint8_t> tail_;  // scratch for Write
  // Writes a finished chunk's entry list and compressed values.
  Status EmitChunk(uint64_t chunk, std::span<const MetaData> entries, std::span<const uint8_t> compressed);

  uint64_t curr_chunk_ = 0;
  bool curr_written_ = false;  // curr_chunk_ came whole through AddChunk
};

}  // namespace nimbo::plinth::v15
