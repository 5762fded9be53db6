#pragma once
// Constants and primitive encodings of the FST byte format (version 1).
//
// Layout: a 16-byte header (version, type), the compiled states (children
// before parents), a 16-byte footer (key count, root address); every
// integer little-endian. A state's address is the offset of its last byte,
// its header; states are decoded downwards from there.

#include <array>
#include <bit>
#include <cstdint>

namespace nimbo::weft {

inline constexpr uint64_t kVersionV1 = 1;
inline constexpr uint64_t kTypeMap = 0;
inline constexpr uint64_t kHeaderSize = 16;
inline constexpr uint64_t kFooterSizeV1 = 16;

// The empty final state: never written, final output 0.
inline constexpr uint64_t kEmptyAddr = 0;
// No state at all: a missing transition.
inline constexpr uint64_t kNoneAddr = 1;

// Header byte bits.
inline constexpr uint8_t kOneTransition = 0x80;
inline constexpr uint8_t kTransitionNext = 0x40;
inline constexpr uint8_t kStateFinal = 0x40;
inline constexpr uint8_t kMaxNumTrans = 0x3F;  // also the mask of the low six bits
inline constexpr uint8_t kPackOutMask = 0x0F;
inline constexpr uint8_t kMaxCommon = 63;

// Bytes frequent in terms get a six-bit code so that a chain state on one of
// them takes a single byte. Code c (1..63) stands for kCommonInputs[c - 1].
inline constexpr char kCommonInputs[] = "te/oasripcnw.hlm-du012g=:bf3y5&_4v9678k%?xCDASFIBEjPTzRNM+LOqHG";
static_assert(sizeof(kCommonInputs) - 1 == kMaxCommon);

// The code of byte b, or 0 when it has none.
inline constexpr std::array<uint8_t, 256> kCommonCode = [] {
  std::array<uint8_t, 256> codes{};
  for (uint8_t c = 0; c < kMaxCommon; ++c) codes[static_cast<uint8_t>(kCommonInputs[c])] = c + 1;
  return codes;
}();

inline constexpr uint8_t CommonInput(uint8_t code) { return static_cast<uint8_t>(kCommonInputs[code - 1]); }

// Smallest number of bytes (1..8) that holds v; 1 for 0.
inline constexpr uint8_t PackedSize(uint64_t v) {
  return v == 0 ? 1 : static_cast<uint8_t>((64 - std::countl_zero(v) + 7) / 8);
}

// Reads an n-byte little-endian integer (n <= 8) starting at p.
inline uint64_t ReadPacked(const uint8_t* p, unsigned n) {
  uint64_t v = 0;
  for (unsigned i = 0; i < n; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
  return v;
}

// Writes v as n little-endian bytes at p.
inline void WritePacked(uint8_t* p, uint64_t v, unsigned n) {
  for (unsigned i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace nimbo::weft
