#include "plinth/v15/chunked_int_decoder.h"

#include <fmt/core.h>

#include "plinth/v15/byte_reader.h"

namespace nimbo::plinth::v15 {

namespace {

// Walks the header of the stream at `offset` (not 0), appending each
// chunk's end to `ends` when given; returns the chunk bytes.
Result<std::span<const uint8_t>> ReadHeader(std::span<const uint8_t> segment, uint64_t offset,
                                            std::vector<uint64_t>* ends) {
  NIMBO_ASSIGN_OR_RETURN(auto r, ByteReader::At(segment, offset));
  NIMBO_ASSIGN_OR_RETURN(auto count, r.Uvarint());
  // Each end offset takes at least one byte: a count larger than the bytes
  // left is corrupt, and must not size the vector below.
  if (count > r.remaining()) {
    return Fail(fmt::format("chunk count {} of the stream at {} exceeds the {} bytes left", count, offset,
                            r.remaining()));
  }
  if (ends != nullptr) ends->reserve(count);
  uint64_t prev = 0;
  for (uint64_t i = 0; i < count; ++i) {
    NIMBO_ASSIGN_OR_RETURN(auto end, r.Uvarint());
    if (end < prev) {
      return Fail(fmt::format("chunk {} of the stream at {} ends at {} before its start {}", i, offset, end, prev));
    }
    if (ends != nullptr) ends->push_back(end);
    prev = end;
  }
  if (prev > r.remaining()) {
    return Fail(fmt::format("chunks of the stream at {} run to {} past the {} bytes left", offset, prev,
                            r.remaining()));
  }
  return segment.subspan(r.pos(), static_cast<size_t>(prev));
}

}  // namespace

Status ChunkedIntDecoder::Reset(std::span<const uint8_t> segment, uint64_t offset) {
  ends_.clear();
  data_ = {};
  absent_ = offset == 0;
  if (absent_) return {};
  auto data = ReadHeader(segment, offset, &ends_);
  if (!data) {
    ends_.clear();
    return Fail(std::move(data).error());
  }
  data_ = *data;
  return {};
}

Result<std::span<const uint8_t>> ChunkedIntDecoder::AllChunks(std::span<const uint8_t> segment, uint64_t offset) {
  if (offset == 0) return std::span<const uint8_t>{};
  return ReadHeader(segment, offset, nullptr);
}

Result<std::span<const uint8_t>> ChunkedIntDecoder::Chunk(uint64_t i) const {
  if (absent_) return std::span<const uint8_t>{};
  if (i >= ends_.size()) {
    return Fail(fmt::format("tried to load freq chunk that doesn't exist {}/({})", i, ends_.size()));
  }
  const uint64_t start = i == 0 ? 0 : ends_[i - 1];
  return data_.subspan(static_cast<size_t>(start), static_cast<size_t>(ends_[i] - start));
}

}  // namespace nimbo::plinth::v15
