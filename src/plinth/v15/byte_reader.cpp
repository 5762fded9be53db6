/*
 * Implements ByteReader's out-of-line reads. Each one checks the remaining length, moves pos_ only
 * on success and reports a failure with the offset and the buffer size.
 */
#include "plinth/v15/byte_reader.h"

#include <fmt/core.h>

#include "plinth/v15/encoding.h"

namespace nimbo::plinth::v15 {

Result<ByteReader> ByteReader::At(std::span<const uint8_t> bytes, uint64_t offset) {
  // An offset equal to the size is allowed and gives a reader already at its end.
  if (offset > bytes.size()) {
    return Fail(fmt::format("offset {} outside segment data of {} bytes", offset, bytes.size()));
  }
  ByteReader r(bytes);
  r.pos_ = static_cast<size_t>(offset);
  return r;
}

Error ByteReader::PastEnd(uint64_t wanted) const {
  return Error(fmt::format("read of {} bytes at offset {} runs past the end of {} bytes", wanted, pos_,
                           bytes_.size()));
}

Result<uint64_t> ByteReader::LongUvarint() {
  uint64_t v = 0;
  const size_t start = pos_;
  // Little-endian base-128: the bytes 0xAC 0x02 give 0x2C | 2 << 7 = 300.
  for (size_t i = 0; i < kMaxUvarintLen; ++i) {
    if (start + i >= bytes_.size()) {
      return Fail(fmt::format("uvarint at offset {} truncated by the end of {} bytes", start, bytes_.size()));
    }
    const uint8_t b = bytes_[start + i];
    // The tenth byte holds only bit 63: anything more does not fit 64 bits.
    if (i == kMaxUvarintLen - 1 && b > 1) return Fail("memUvarintReader overflow");
    v |= uint64_t{b & 0x7Fu} << (7 * i);
    if (b < 0x80) {
      // pos_ moves only here, so a failed read leaves the reader where it was.
      pos_ = start + i + 1;
      return v;
    }
  }
  // This is reached when all ten bytes carried the continuation bit.
  return Fail("memUvarintReader overflow");
}

Result<uint64_t> ByteReader::U64() {
  if (remaining() < 8) return Fail(PastEnd(8));
  const uint64_t v = DecodeU64(bytes_.data() + pos_);
  pos_ += 8;
  return v;
}

Result<uint32_t> ByteReader::U32() {
  if (remaining() < 4) return Fail(PastEnd(4));
  const uint32_t v = DecodeU32(bytes_.data() + pos_);
  pos_ += 4;
  return v;
}

Result<std::span<const uint8_t>> ByteReader::Bytes(uint64_t n) {
  // n = 0 returns an empty span and leaves the position unchanged.
  if (n > remaining()) return Fail(PastEnd(n));
  auto out = bytes_.subspan(pos_, static_cast<size_t>(n));
  pos_ += static_cast<size_t>(n);
  return out;
}

Status ByteReader::Skip(uint64_t n) {
  if (n > remaining()) return Fail(PastEnd(n));
  pos_ += static_cast<size_t>(n);
  return {};
}

}  // namespace nimbo::plinth::v15
