#pragma once
// Primitive encodings of the segment format: uvarints (7 bits a byte, low
// group first, high bit on every byte but the last) and fixed-width
// big-endian integers. The writers append to a caller-owned buffer so that
// hot loops reuse its storage.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace nimbo::plinth::v15 {

// A 64-bit uvarint never takes more than this many bytes.
inline constexpr size_t kMaxUvarintLen = 10;

// The u64 that marks a missing value (the doc-value index uses it).
inline constexpr uint64_t kAbsent = ~uint64_t{0};

// Encodes `v` into `out` (at least kMaxUvarintLen bytes) and returns the
// number of bytes used.
inline size_t EncodeUvarint(uint64_t v, uint8_t* out) {
  size_t n = 0;
  while (v >= 0x80) {
    out[n++] = static_cast<uint8_t>(v) | 0x80;
    v >>= 7;
  }
  out[n++] = static_cast<uint8_t>(v);
  return n;
}

inline size_t UvarintLen(uint64_t v) {
  size_t n = 1;
  while (v >= 0x80) {
    v >>= 7;
    ++n;
  }
  return n;
}

inline void AppendUvarint(std::vector<uint8_t>* out, uint64_t v) {
  // Byte by byte: postings append millions of short values, and an inlined
  // push_back beats a copy call for each.
  while (v >= 0x80) {
    out->push_back(static_cast<uint8_t>(v) | 0x80);
    v >>= 7;
  }
  out->push_back(static_cast<uint8_t>(v));
}

inline void EncodeU64(uint64_t v, uint8_t* out) {
  for (int i = 7; i >= 0; --i, v >>= 8) out[i] = static_cast<uint8_t>(v);
}

inline void EncodeU32(uint32_t v, uint8_t* out) {
  for (int i = 3; i >= 0; --i, v >>= 8) out[i] = static_cast<uint8_t>(v);
}

inline uint64_t DecodeU64(const uint8_t* in) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | in[i];
  return v;
}

inline uint32_t DecodeU32(const uint8_t* in) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | in[i];
  return v;
}

inline void AppendU64(std::vector<uint8_t>* out, uint64_t v) {
  uint8_t buf[8];
  EncodeU64(v, buf);
  out->insert(out->end(), buf, buf + 8);
}

}  // namespace nimbo::plinth::v15
