/*
 * Encodes and decodes prefix-coded 64-bit integers and interleaves bit pairs. The checked and
 * unchecked constructors both build the code through AppendPrefixCodedInt64. PrefixCodedInt64
 * reads the shift through PrefixCodedShift and reassembles the 7-bit groups.
 */
#include "numeric/prefix_coded.h"

#include <fmt/core.h>

namespace nimbo::numeric {

void AppendPrefixCodedInt64(std::string& out, int64_t value, unsigned shift) {
  // The number of groups needed for the 64 - shift bits left: shift 0 gives 10 groups (11 bytes
  // with the shift byte, matching the reserve below), and shift 63 gives 1.
  const unsigned groups = (63 - shift) / 7 + 1;
  // Flipping the sign bit puts negatives below positives: -1 becomes 0x7FFF...F and 0 becomes
  // 0x8000...0.
  uint64_t u = (static_cast<uint64_t>(value) ^ 0x8000000000000000ull) >> shift;
  const size_t base = out.size();
  out.resize(base + 1 + groups);
  out[base] = static_cast<char>(kShiftStartInt64 + shift);
  // Filled from the last byte backward, so the most significant group comes first.
  for (unsigned i = groups; i > 0; --i) {
    out[base + i] = static_cast<char>(u & 0x7F);
    u >>= 7;
  }
}

Result<std::string> NewPrefixCodedInt64(int64_t value, unsigned shift) {
  if (shift > 63) return Fail(fmt::format("cannot shift {}, must be between 0 and 63", shift));
  return MustNewPrefixCodedInt64(value, shift);
}

std::string MustNewPrefixCodedInt64(int64_t value, unsigned shift) {
  NIMBO_CHECK(shift <= 63);
  std::string out;
  out.reserve(11);
  AppendPrefixCodedInt64(out, value, shift);
  return out;
}

Result<unsigned> PrefixCodedShift(std::string_view code) {
  if (code.empty()) return Fail("invalid prefix coded value");
  const int shift = static_cast<unsigned char>(code[0]) - static_cast<int>(kShiftStartInt64);
  if (shift < 0 || shift >= 63) return Fail("invalid prefix coded value");
  return static_cast<unsigned>(shift);
}

Result<int64_t> PrefixCodedInt64(std::string_view code) {
  NIMBO_ASSIGN_OR_RETURN(auto shift, PrefixCodedShift(code));
  uint64_t u = 0;
  for (size_t i = 1; i < code.size(); ++i) {
    u = (u << 7) | static_cast<unsigned char>(code[i]);
  }
  // Shifting back leaves the low shift bits zero, then the sign bit is flipped back.
  return static_cast<int64_t>((u << shift) ^ 0x8000000000000000ull);
}

uint64_t Interleave(uint64_t a, uint64_t b) {
  // Spread the low 32 bits of each so that bit k moves to bit 2k.
  auto spread = [](uint64_t v) {
    v &= 0xFFFFFFFFull;
    v = (v | (v << 16)) & 0x0000FFFF0000FFFFull;
    v = (v | (v << 8)) & 0x00FF00FF00FF00FFull;
    v = (v | (v << 4)) & 0x0F0F0F0F0F0F0F0Full;
    v = (v | (v << 2)) & 0x3333333333333333ull;
    v = (v | (v << 1)) & 0x5555555555555555ull;
    return v;
  };
  // For example, a = 1 with b = 1 gives 3, and a = 2 with b = 0 gives 4.
  return spread(a) | (spread(b) << 1);
}

uint64_t Deinterleave(uint64_t x) {
  x &= 0x5555555555555555ull;
  x = (x | (x >> 1)) & 0x3333333333333333ull;
  x = (x | (x >> 2)) & 0x0F0F0F0F0F0F0F0Full;
  x = (x | (x >> 4)) & 0x00FF00FF00FF00FFull;
  x = (x | (x >> 8)) & 0x0000FFFF0000FFFFull;
  x = (x | (x >> 16)) & 0x00000000FFFFFFFFull;
  return x;
}

}  // namespace nimbo::numeric
