/*
 * Compares FastModulus::Of with the % operator for divisors at the edges of the 32- and 64-bit
 * ranges and at powers of two, each against edge dividends and 2000 pseudo-random ones from a
 * fixed seed.
 */
#include "util/fast_modulus.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace nimbo {
namespace {

TEST(FastModulus, EqualsTheRemainderForEveryDivisorShape) {
  const std::vector<uint64_t> divisors = {1,           2,          3,          7,          97,
                                          1000,        10000,      65536,      4294967295u, 4294967296u,
                                          4294967297u, 1ull << 63, (1ull << 63) + 1, ~0ull - 1,  ~0ull};
  std::mt19937_64 rng(7);
  for (uint64_t d : divisors) {
    const FastModulus mod(d);
    // ~0ull / d * d is the largest multiple of d that fits in 64 bits.
    std::vector<uint64_t> numbers = {0, 1, d - 1, d, d + 1, 2 * d - 1, ~0ull, ~0ull - 1, ~0ull / d * d};
    for (int i = 0; i < 2000; ++i) numbers.push_back(rng());
    for (uint64_t a : numbers) EXPECT_EQ(mod.Of(a), a % d) << a << " % " << d;
  }
}

}  // namespace
}  // namespace nimbo
