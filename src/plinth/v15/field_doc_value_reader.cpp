/*
 * Serves one field's doc values chunk by chunk. Load reads the trailer and the cumulative chunk
 * ends. LoadChunk decodes one chunk's entry list (document, end offset) and keeps a view of its
 * compressed block. ValueAt decompresses that block on first need and cuts a value out by offsets.
 * Value, the ForEach walks and Stored all share the one loaded chunk, so loading another chunk
 * ends every view handed out before.
 */
#include "plinth/v15/field_doc_value_reader.h"

#include <algorithm>

#include <fmt/core.h>

#include "plinth/v15/byte_reader.h"
#include "plinth/v15/snappy_block.h"

namespace nimbo::plinth::v15 {

Result<FieldDocValueReader> FieldDocValueReader::Load(std::span<const uint8_t> segment, uint64_t start, uint64_t end) {
  // The last 16 bytes are two u64s, the offset list's length and then the chunk count; an area of
  // 16 bytes or less leaves no room for any offset.
  if (end <= start || end - start <= 16) {
    return Fail(fmt::format("loadFieldDocValueReader: fieldDvLoc too small: {}-{}", end, start));
  }
  if (end > segment.size()) {
    return Fail(fmt::format("doc value area {}-{} outside segment data of {} bytes", start, end, segment.size()));
  }
  const auto area = segment.subspan(start, end - start);
  // These reads cannot fail: the area holds more than 16 bytes, so its last 16 are there.
  ByteReader tail = *ByteReader::At(area, area.size() - 16);
  const uint64_t offsets_len = *tail.U64();
  const uint64_t count = *tail.U64();
  const uint64_t chunks_len = area.size() - 16;
  // Each offset takes at least one byte; checking the count against the
  // list's length also keeps a corrupt count from sizing the vector.
  if (offsets_len > chunks_len || count > offsets_len) return Fail("corrupted chunk offset during segment load");

  FieldDocValueReader reader;
  // The offset list ends where the trailer begins, and its reader is cut at chunks_len so it
  // cannot read into the trailer. For a 100-byte area with offsets_len 5: chunks_len is 84, the
  // offsets lie at 79..84, and the chunk bytes at 0..79.
  ByteReader offsets = *ByteReader::At(area.first(chunks_len), chunks_len - offsets_len);
  reader.chunk_ends_.reserve(count);
  uint64_t prev = 0;
  for (uint64_t i = 0; i < count; ++i) {
    auto e = offsets.Uvarint();
    // Ends may repeat, which marks an empty chunk, but may never fall back or pass the chunk
    // bytes.
    if (!e || *e < prev || *e > chunks_len - offsets_len) return Fail("corrupted chunk offset during segment load");
    reader.chunk_ends_.push_back(*e);
    prev = *e;
  }
  // chunks_ stops at the last end, so every later subspan taken from two ends stays inside it.
  reader.chunks_ = area.first(static_cast<size_t>(prev));
  return reader;
}

Status FieldDocValueReader::LoadChunk(uint64_t chunk) {
  // State is cleared first, so after a failure no chunk counts as loaded and the next Value loads
  // again.
  loaded_ = kNoChunk;
  entries_.clear();
  compressed_ = {};
  uncompressed_ = false;
  // For ends {40, 40, 90}, chunk 1 spans 40..40 and is empty, and chunk 2 spans 40..90.
  const uint64_t from = chunk == 0 ? 0 : chunk_ends_[chunk - 1];
  const uint64_t to = chunk_ends_[chunk];
  // An empty chunk loads with no entries and no block, so every lookup in it answers empty.
  if (from < to) {
    ByteReader r(chunks_.subspan(from, to - from));
    auto n = r.Uvarint();
    // An entry takes at least two bytes.
    if (!n || *n > r.remaining() / 2) return Fail("failed to read the chunk");
    entries_.reserve(*n);
    for (uint64_t i = 0; i < *n; ++i) {
      auto doc = r.Uvarint();
      if (!doc) return Fail("failed to read the chunk");
      auto offset = r.Uvarint();
      if (!offset) return Fail("failed to read the chunk");
      entries_.push_back({*doc, *offset});
    }
    // Whatever follows the entry list is the chunk's compressed block.
    compressed_ = *r.Bytes(r.remaining());
  }
  loaded_ = chunk;
  return {};
}

Status FieldDocValueReader::ForEachValue(const ValueVisitor& f) {
  for (uint64_t chunk = 0; chunk < chunk_ends_.size(); ++chunk) NIMBO_RETURN_IF_ERROR(ForEachValueInChunk(chunk, f));
  return {};
}

Status FieldDocValueReader::ForEachValueInChunk(uint64_t chunk, const ValueVisitor& f) {
  NIMBO_RETURN_IF_ERROR(LoadChunk(chunk));
  // Looking documents up one by one could load another chunk under the
  // walk, and would hand them out of order: a list other than a writer's
  // is damage here.
  if (!EntriesInPlace(chunk)) {
    return Fail(fmt::format("doc values: chunk {} lists documents out of order or of other chunks", chunk));
  }
  // Each value runs from the previous entry's end to its own.
  uint64_t start = 0;
  for (const ChunkedContentCoder::MetaData& e : entries_) {
    // Empty values are passed over without a call to f.
    NIMBO_ASSIGN_OR_RETURN(auto value, ValueAt(e.DocNum, start, e.DocDvOffset));
    if (!value.empty()) NIMBO_RETURN_IF_ERROR(f(e.DocNum, value));
    start = e.DocDvOffset;
  }
  return {};
}

Result<std::optional<FieldDocValueReader::StoredChunk>> FieldDocValueReader::Stored(uint64_t chunk) {
  NIMBO_RETURN_IF_ERROR(LoadChunk(chunk));
  if (entries_.empty() || !EntriesInPlace(chunk)) return std::nullopt;
  uint64_t start = 0;
  for (const ChunkedContentCoder::MetaData& e : entries_) {
    if (e.DocDvOffset <= start) return std::nullopt;  // an empty or backwards value
    start = e.DocDvOffset;
  }
  // The last entry's end is the chunk's total uncompressed length, so the block must decode to
  // exactly that many bytes.
  if (!IsBlockOfLength(compressed_, start)) return std::nullopt;
  return StoredChunk{entries_, compressed_};
}

bool FieldDocValueReader::EntriesInPlace(uint64_t chunk) const {
  for (size_t i = 0; i < entries_.size(); ++i) {
    // The chunk of a document is its number divided by kChunkSize: with 1024, document 2050 is in
    // chunk 2.
    if (entries_[i].DocNum / kChunkSize != chunk) return false;
    if (i > 0 && entries_[i].DocNum <= entries_[i - 1].DocNum) return false;
  }
  return true;
}

Result<std::span<const uint8_t>> FieldDocValueReader::Value(uint64_t doc_num) {
  const uint64_t chunk = doc_num / kChunkSize;
  // A document past the last chunk has no value, which is not an error.
  if (chunk >= chunk_ends_.size()) return std::span<const uint8_t>{};
  // A chunk is reloaded only on a change, so lookups within one chunk reuse its entries and its
  // decompressed bytes.
  if (chunk != loaded_) NIMBO_RETURN_IF_ERROR(LoadChunk(chunk));
  auto it = std::lower_bound(entries_.begin(), entries_.end(), doc_num,
                             [](const ChunkedContentCoder::MetaData& m, uint64_t d) { return m.DocNum < d; });
  if (it == entries_.end() || it->DocNum != doc_num) return std::span<const uint8_t>{};
  // A value starts where the entry before it ends; the chunk's first value starts at zero.
  const uint64_t start = it == entries_.begin() ? 0 : (it - 1)->DocDvOffset;
  return ValueAt(doc_num, start, it->DocDvOffset);
}

Result<std::span<const uint8_t>> FieldDocValueReader::ValueAt(uint64_t doc_num, uint64_t start, uint64_t end) {
  if (end < start) {
    return Fail(fmt::format("doc values: value of document {} ends at {} before its start {}", doc_num, end, start));
  }
  if (end == start) return std::span<const uint8_t>{};
  // Decompression waits for the first non-empty value and then runs once per loaded chunk.
  if (!uncompressed_) {
    if (auto status = UncompressBlock(compressed_, &data_); !status) {
      return Fail("doc values: " + status.error().message());
    }
    uncompressed_ = true;
  }
  // Offsets come from the area, so they are checked against the decompressed size before the view
  // is cut.
  if (end > data_.size()) {
    return Fail(fmt::format("doc values: value of document {} ends at {} past the {} bytes of its chunk", doc_num,
                            end, data_.size()));
  }
  return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(data_.data()) + start, end - start);
}

}  // namespace nimbo::plinth::v15
