#pragma once
// Writes one chunked stream of uvarints: a term's frequency/norm entries or
// its location entries. Entries are grouped by document into chunks of
// `chunk_size` document numbers; the stream is a header (uvarint chunk
// count, then each chunk's cumulative end offset, measured from the end of
// the header) followed by the chunk bytes. Readers use the header to jump to
// the chunk of a document without decoding the ones before it.
//
// One coder serves every term of a build or merge: Reset() between terms
// and SetChunkSize() when the next term needs another size keep all storage,
// so adding entries allocates nothing once the buffers have grown.
//
// Not safe for concurrent use.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <utility>
#include <vector>

#include "util/error.h"

namespace nimbo::plinth::v15 {

class ChunkedIntCoder {
 public:
  // REQUIRES: chunk_size > 0. The stream has floor(max_doc_num / chunk_size)
  // + 1 chunks.
  ChunkedIntCoder(uint64_t chunk_size, uint64_t max_doc_num);

  // Empties the coder and re-sizes its chunk slots for the next term.
  // REQUIRES: chunk_size > 0.
  void SetChunkSize(uint64_t chunk_size, uint64_t max_doc_num);

  // Appends each value as a uvarint to the chunk of `doc_num`.
  // REQUIRES: not closed; doc_num <= max_doc_num and not below the document
  // of the previous call.
  void Add(uint64_t doc_num, std::initializer_list<uint64_t> values);
  // Appends raw bytes (entries already encoded) to the chunk of `doc_num`,
  // under the same requirements as Add.
  void AddBytes(uint64_t doc_num, std::span<const uint8_t> bytes);

  // Finishes the open chunk; entries can no longer be added. Closing twice
  // is harmless.
  void Close();
  bool closed() const { return closed_; }

  // Appends the stream (header, then every chunk) to `out`; returns the
  // bytes appended. REQUIRES: closed.
  size_t AppendStream(std::vector<uint8_t>* out) const;
  // Empties the coder for the next term with the same chunk size.
  void Reset();

  uint64_t chunk_size() const { return chunk_size_; }
  // True when no chunk holds a byte.
  bool Empty() const { return used_ == 0; }
  uint64_t chunk_count() const { return chunk_lens_.size(); }

 private:
  void MoveToChunkOf(uint64_t doc_num);
  void CloseOpenChunk();
  // Where the next `n` bytes go; the caller adds them to used_.
  uint8_t* Room(size_t n) {
    if (final_.size() - used_ < n) Grow(n);
    return final_.data() + used_;
  }
  void Grow(size_t n);

  uint64_t chunk_size_;
  std::vector<uint64_t> chunk_lens_;  // byte length of each closed chunk
  // Bytes of every chunk, the open one last, in final_[0, used_). The
  // vector's size is only its room: appending a byte through push_back
  // would store the vector's end back to memory on every byte, since byte
  // stores may alias it.
  std::vector<uint8_t> final_;
  size_t used_ = 0;
  size_t open_start_ = 0;  // where the open chunk starts in final_
  uint64_t curr_chunk_ = 0;
  uint64_t chunk_end_ = 0;  // first document past the open chunk
  bool closed_ = false;
};

}  // namespace nimbo::plinth::v15
