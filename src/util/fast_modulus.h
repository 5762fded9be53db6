#pragma once
// The remainder of 64-bit numbers by one fixed divisor without a division
// instruction: a precomputed 128-bit reciprocal turns every `a % d` into
// four multiplications. Exact for every 64-bit `a` and every divisor from 1
// up (Lemire, Kaser and Kurz, "Faster remainder by direct computation").
// Worth it where a hot loop takes remainders by a divisor that is not a
// power of two, such as a hash table whose size a format fixes.

#include <cstdint>

namespace nimbo {

class FastModulus {
 public:
  // REQUIRES: d > 0.
  explicit FastModulus(uint64_t d) : d_(d), reciprocal_(~Uint128{0} / d + 1) {}

  uint64_t divisor() const { return d_; }

  // a % divisor().
  uint64_t Of(uint64_t a) const {
    const Uint128 low_bits = reciprocal_ * a;  // the fraction a / d, modulo 1
    const Uint128 bottom = (static_cast<Uint128>(static_cast<uint64_t>(low_bits)) * d_) >> 64;
    const Uint128 top = static_cast<Uint128>(static_cast<uint64_t>(low_bits >> 64)) * d_;
    return static_cast<uint64_t>((bottom + top) >> 64);
  }

 private:
  using Uint128 = unsigned __int128;

  uint64_t d_;
  // 1/d as a 128-bit fixed-point fraction rounded up, ceil(2^128 / d),
  // modulo 2^128 (so 0 for d = 1, whose remainders are all 0).
  Uint128 reciprocal_;
};

}  // namespace nimbo
