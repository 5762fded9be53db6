/*
 * Builds a chunked uvarint stream in one growing byte buffer. Add and AddBytes first move to the
 * chunk of their document, which closes the open chunk when the document lies past it, and then
 * append bytes at used_. Closing a chunk records its byte length in chunk_lens_; chunks that no
 * document reached keep length 0. Close records the last open chunk, and AppendStream turns the
 * lengths into cumulative ends for the header before copying the bytes.
 */
#include "plinth/v15/chunked_int_coder.h"

#include <algorithm>
#include <cstring>

#include "plinth/v15/encoding.h"

namespace nimbo::plinth::v15 {

// Starting with 64 bytes of room lets the first entries go in without growing; SetChunkSize then
// sizes the chunk slots.
ChunkedIntCoder::ChunkedIntCoder(uint64_t chunk_size, uint64_t max_doc_num) : chunk_size_(chunk_size) {
  final_.resize(64);
  SetChunkSize(chunk_size, max_doc_num);
}

void ChunkedIntCoder::SetChunkSize(uint64_t chunk_size, uint64_t max_doc_num) {
  NIMBO_CHECK(chunk_size > 0);
  chunk_size_ = chunk_size;
  // For example, max_doc_num 1000 and chunk_size 256 give 1000 / 256 + 1 = 4 chunks, covering
  // documents 0 through 1023.
  chunk_lens_.assign(max_doc_num / chunk_size + 1, 0);
  used_ = 0;
  open_start_ = 0;
  curr_chunk_ = 0;
  // Setting the end to chunk_size_ makes documents [0, chunk_size_) the open chunk 0, so the first
  // call needs no division.
  chunk_end_ = chunk_size_;
  closed_ = false;
}

void ChunkedIntCoder::Reset() {
  // The chunk count stays as it is, and final_ keeps its room.
  std::fill(chunk_lens_.begin(), chunk_lens_.end(), 0);
  used_ = 0;
  open_start_ = 0;
  curr_chunk_ = 0;
  chunk_end_ = chunk_size_;
  closed_ = false;
}

void ChunkedIntCoder::MoveToChunkOf(uint64_t doc_num) {
  NIMBO_CHECK(!closed_);
  // Most calls stay in the open chunk; only leaving it costs a division.
  if (doc_num < chunk_end_ && doc_num >= chunk_end_ - chunk_size_) return;
  const uint64_t chunk = doc_num / chunk_size_;
  NIMBO_CHECK_MSG(chunk < chunk_lens_.size(), "document number beyond the coder's largest");
  NIMBO_CHECK_MSG(chunk >= curr_chunk_, "documents added out of order");
  if (chunk != curr_chunk_) {
    // Closing the old chunk before switching gives it the bytes written since open_start_; any
    // chunks in between stay at 0.
    CloseOpenChunk();
    curr_chunk_ = chunk;
    chunk_end_ = (chunk + 1) * chunk_size_;
  }
}

// Doubling keeps appends amortised; a single request larger than that gets exactly the room it
// needs.
void ChunkedIntCoder::Grow(size_t n) { final_.resize(std::max(2 * final_.size(), used_ + n)); }

void ChunkedIntCoder::Add(uint64_t doc_num, std::initializer_list<uint64_t> values) {
  MoveToChunkOf(doc_num);
  // Room is reserved for the longest uvarint of each value, but used_ advances only by the bytes
  // actually encoded.
  uint8_t* out = Room(kMaxUvarintLen * values.size());
  size_t n = 0;
  for (uint64_t v : values) n += EncodeUvarint(v, out + n);
  used_ += n;
}

void ChunkedIntCoder::AddBytes(uint64_t doc_num, std::span<const uint8_t> bytes) {
  MoveToChunkOf(doc_num);
  const size_t n = bytes.size();
  uint8_t* out = Room(n);
  const uint8_t* in = bytes.data();
  // Entries are mostly a few bytes: two overlapping fixed-size copies cover
  // any length up to twice their size without a copy call, and never read
  // outside the entry.
  if (n >= 8 && n <= 16) {
    // For n = 11 this copies bytes 0..7 and 3..10, which overlap on 3..7. An n of 0 matches no
    // branch and writes nothing.
    std::memcpy(out, in, 8);
    std::memcpy(out + n - 8, in + n - 8, 8);
  } else if (n >= 4 && n < 8) {
    std::memcpy(out, in, 4);
    std::memcpy(out + n - 4, in + n - 4, 4);
  } else if (n >= 2 && n < 4) {
    std::memcpy(out, in, 2);
    std::memcpy(out + n - 2, in + n - 2, 2);
  } else if (n == 1) {
    *out = *in;
  } else if (n > 16) {
    std::memcpy(out, in, n);
  }
  used_ += n;
}

void ChunkedIntCoder::CloseOpenChunk() {
  chunk_lens_[curr_chunk_] = used_ - open_start_;
  open_start_ = used_;
}

void ChunkedIntCoder::Close() {
  // A second CloseOpenChunk would store used_ - open_start_, which is 0 by then, over the last
  // chunk's length.
  if (closed_) return;
  CloseOpenChunk();
  closed_ = true;
}

size_t ChunkedIntCoder::AppendStream(std::vector<uint8_t>* out) const {
  NIMBO_CHECK(closed_);
  const size_t before = out->size();
  // For example, lengths 3, 0, 5 give the header 3, then ends 3, 3, 8.
  AppendUvarint(out, chunk_lens_.size());
  uint64_t end = 0;
  for (uint64_t len : chunk_lens_) {
    end += len;
    AppendUvarint(out, end);
  }
  // Only the first used_ bytes are copied; the rest of final_ is spare room.
  out->insert(out->end(), final_.begin(), final_.begin() + static_cast<ptrdiff_t>(used_));
  return out->size() - before;
}

}  // namespace nimbo::plinth::v15
