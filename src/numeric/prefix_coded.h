#pragma once
// Prefix-coded 64-bit integers: a byte string whose byte-wise order equals
// the numeric order of values coded at the same shift. Byte 0 is 0x20 plus
// the shift; then the value with its sign bit flipped, shifted right by the
// shift, in 7-bit groups, most significant first (top bit of every byte 0).
// Coding a value at several shifts gives the terms that range searches
// step through.

#include <cstdint>
#include <string>
#include <string_view>

#include "util/error.h"

namespace nimbo::numeric {

inline constexpr unsigned kShiftStartInt64 = 0x20;

// Fails with "cannot shift %d, must be between 0 and 63".
Result<std::string> NewPrefixCodedInt64(int64_t value, unsigned shift);
// For shifts known to be valid.
std::string MustNewPrefixCodedInt64(int64_t value, unsigned shift);
// Appends the code to `out` without allocating when `out` has room.
void AppendPrefixCodedInt64(std::string& out, int64_t value, unsigned shift);

// The shift of a code: "invalid prefix coded value" when the code is empty
// or the shift is not below 63.
Result<unsigned> PrefixCodedShift(std::string_view code);
// The value of a code (with the low `shift` bits zero).
Result<int64_t> PrefixCodedInt64(std::string_view code);

// Bit k of a goes to bit 2k and bit k of b to bit 2k+1, for k = 0..31.
uint64_t Interleave(uint64_t a, uint64_t b);
// The even bits (Deinterleave(x)) or the odd bits (Deinterleave(x >> 1)).
uint64_t Deinterleave(uint64_t x);

}  // namespace nimbo::numeric
