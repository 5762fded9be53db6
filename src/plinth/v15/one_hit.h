#pragma once
// A term found once in exactly one document, without locations, needs no
// postings record: its dictionary value carries the document number and the
// field length itself. Bit 63 marks such a value (bit 62 clear); bits 31–61
// hold normBits and bits 0–30 the document number, 31 bits each.

#include <cstdint>
#include <optional>

namespace nimbo::plinth::v15 {

inline constexpr uint64_t kOneHitFlag = 0x8000000000000000;
inline constexpr uint64_t kOneHitMask = 0xC000000000000000;
inline constexpr uint64_t kOneHitMaxDocNum = 0x7FFFFFFF;

struct OneHit {
  uint64_t docNum;
  uint64_t normBits;
};

inline constexpr bool IsOneHit(uint64_t value) { return (value & kOneHitMask) == kOneHitFlag; }

// The value for (doc_num, norm_bits); none when the document number does not
// fit 31 bits. normBits keeps its low 31 bits.
inline constexpr std::optional<uint64_t> EncodeOneHit(uint64_t doc_num, uint64_t norm_bits) {
  if (doc_num > kOneHitMaxDocNum) return std::nullopt;
  return kOneHitFlag | ((norm_bits & 0x7FFFFFFF) << 31) | doc_num;
}

// REQUIRES: IsOneHit(value).
inline constexpr OneHit DecodeOneHit(uint64_t value) {
  return {value & 0x7FFFFFFF, (value >> 31) & 0x7FFFFFFF};
}

}  // namespace nimbo::plinth::v15
