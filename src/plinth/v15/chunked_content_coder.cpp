/*
 * Groups per-document values into chunks by document number, compresses each chunk, and writes the
 * chunks followed by a table of their end offsets. Add appends values in document order and
 * flushes the open chunk when a document of a later chunk arrives. AddChunk emits a chunk that was
 * already compressed. The last chunk must be flushed before Write, which appends the offsets and
 * counts; Reset readies the coder for reuse with the same number of chunks.
 */
#include "plinth/v15/chunked_content_coder.h"

#include <algorithm>

#include "plinth/v15/encoding.h"
#include "plinth/v15/snappy_block.h"

namespace nimbo::plinth::v15 {

ChunkedContentCoder::ChunkedContentCoder(uint64_t chunk_size, uint64_t max_doc_num, CountHashWriter* w,
                                         bool progressive_write)
    : chunk_size_(chunk_size), w_(w), progressive_write_(progressive_write) {
  NIMBO_CHECK(chunk_size > 0);
  // One length slot per chunk: max_doc_num 2500 with chunk_size 1024 gives 3.
  chunk_lens_.assign(max_doc_num / chunk_size + 1, 0);
}

void ChunkedContentCoder::Reset() {
  std::fill(chunk_lens_.begin(), chunk_lens_.end(), 0);
  final_.clear();
  chunk_meta_buf_.clear();
  chunk_buf_.clear();
  chunk_meta_.clear();
  curr_chunk_ = 0;
  curr_written_ = false;
}

Status ChunkedContentCoder::Add(uint64_t doc_num, std::span<const uint8_t> value) {
  const uint64_t chunk = doc_num / chunk_size_;
  NIMBO_CHECK_MSG(chunk < chunk_lens_.size(), "document number beyond the coder's largest");
  // Chunks must strictly increase, and no Add may follow an AddChunk into the same chunk.
  NIMBO_CHECK_MSG(chunk > curr_chunk_ || (chunk == curr_chunk_ && !curr_written_), "documents added out of order");
  if (chunk != curr_chunk_) {
    NIMBO_RETURN_IF_ERROR(FlushContents());
    curr_chunk_ = chunk;
  }
  chunk_buf_.insert(chunk_buf_.end(), value.begin(), value.end());
  // Each entry records where its value ends in the chunk's uncompressed bytes.
  chunk_meta_.push_back({doc_num, chunk_buf_.size()});
  return {};
}

Status ChunkedContentCoder::AddChunk(uint64_t chunk, std::span<const MetaData> entries,
                                     std::span<const uint8_t> compressed) {
  NIMBO_CHECK_MSG(chunk < chunk_lens_.size(), "document number beyond the coder's largest");
  NIMBO_CHECK_MSG(chunk > curr_chunk_ || (chunk == curr_chunk_ && chunk_meta_.empty() && !curr_written_),
                  "chunk added out of order");
  // The open chunk is finished first; chunk 0 is written even when empty.
  if (chunk != curr_chunk_) NIMBO_RETURN_IF_ERROR(FlushContents());
  curr_chunk_ = chunk;
  curr_written_ = true;
  return EmitChunk(chunk, entries, compressed);
}

Status ChunkedContentCoder::FlushContents() {
  // The chunk was emitted by AddChunk, so nothing is buffered to write.
  if (curr_written_) {
    curr_written_ = false;
    return {};
  }
  // The open chunk is emitted even when it holds nothing; chunks that are never visited keep
  // length 0.
  const std::span<const uint8_t> compressed = CompressBlock(chunk_buf_, &compressed_);
  NIMBO_RETURN_IF_ERROR(EmitChunk(curr_chunk_, chunk_meta_, compressed));
  chunk_buf_.clear();
  chunk_meta_.clear();
  return {};
}

Status ChunkedContentCoder::EmitChunk(uint64_t chunk, std::span<const MetaData> entries,
                                      std::span<const uint8_t> compressed) {
  chunk_meta_buf_.clear();
  AppendUvarint(&chunk_meta_buf_, entries.size());
  for (const MetaData& m : entries) {
    AppendUvarint(&chunk_meta_buf_, m.DocNum);
    AppendUvarint(&chunk_meta_buf_, m.DocDvOffset);
  }
  final_.insert(final_.end(), chunk_meta_buf_.begin(), chunk_meta_buf_.end());
  final_.insert(final_.end(), compressed.begin(), compressed.end());
  // A chunk's length counts its metadata and its compressed bytes together.
  chunk_lens_[chunk] = chunk_meta_buf_.size() + compressed.size();
  if (progressive_write_) {
    NIMBO_RETURN_IF_ERROR(w_->WriteAll(final_));
    final_.clear();
  }
  return {};
}

Result<uint64_t> ChunkedContentCoder::Write() {
  NIMBO_CHECK_MSG(chunk_meta_.empty(), "chunk not flushed before Write");
  tail_.clear();
  uint64_t end = 0;
  // Running ends: lengths 10, 0, 5 give 10, 10, 15.
  for (uint64_t len : chunk_lens_) {
    end += len;
    AppendUvarint(&tail_, end);
  }
  const uint64_t offsets_len = tail_.size();
  AppendU64(&tail_, offsets_len);
  AppendU64(&tail_, chunk_lens_.size());
  NIMBO_RETURN_IF_ERROR(w_->WriteAll(final_));
  NIMBO_RETURN_IF_ERROR(w_->WriteAll(tail_));
  // With progressive writing final_ is already empty, so only the tail counts.
  const uint64_t written = final_.size() + tail_.size();
  final_.clear();
  return written;
}

}  // namespace nimbo::plinth::v15
