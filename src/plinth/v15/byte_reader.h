#pragma once
// A bounds-checked cursor over borrowed segment bytes. Every read checks the
// remaining length first, so a corrupt offset or length becomes an error
// instead of a read past the buffer. The bytes must outlive the reader and
// every span it hands out.

#include <cstddef>
#include <cstdint>
#include <span>

#include "util/error.h"

namespace nimbo::plinth::v15 {

class ByteReader {
 public:
  ByteReader() = default;
  explicit ByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  // A reader over `bytes` positioned at `offset`; an offset beyond the end
  // fails.
  static Result<ByteReader> At(std::span<const uint8_t> bytes, uint64_t offset);

  size_t pos() const { return pos_; }
  std::span<const uint8_t> bytes() const { return bytes_; }
  size_t size() const { return bytes_.size(); }
  size_t remaining() const { return bytes_.size() - pos_; }
  bool AtEnd() const { return pos_ == bytes_.size(); }

  Result<uint64_t> Uvarint() {
    // Most values in postings fit one byte; only longer ones leave the
    // inlined path.
    if (pos_ < bytes_.size() && bytes_[pos_] < 0x80) return bytes_[pos_++];
    return LongUvarint();
  }
  Result<uint64_t> U64();
  Result<uint32_t> U32();
  // The next `n` bytes, as a view into the borrowed buffer.
  Result<std::span<const uint8_t>> Bytes(uint64_t n);
  Status Skip(uint64_t n);

 private:
  Result<uint64_t> LongUvarint();
  Error PastEnd(uint64_t wanted) const;

  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
};

}  // namespace nimbo::plinth::v15
