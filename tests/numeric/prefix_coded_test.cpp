/*
 * Checks the prefix-coded form of 64-bit integers: exact bytes for two inputs, the length for each
 * shift, and round trips that keep only the bits at and above the shift. It also checks that byte
 * order follows numeric order and that bad input is rejected with fixed messages. The
 * float-to-sortable-integer mapping and bit interleaving are tested alongside.
 */
#include "numeric/prefix_coded.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>

#include "numeric/float_sortable.h"

namespace nimbo::numeric {
namespace {

std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

TEST(PrefixCoded, KnownEncodings) {
  EXPECT_EQ(MustNewPrefixCodedInt64(0, 0), bytes({0x20, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(MustNewPrefixCodedInt64(Float64ToInt64(1.0), 0),
            bytes({0x20, 0x01, 0x3f, 0x78, 0, 0, 0, 0, 0, 0, 0}));
  for (unsigned shift = 0; shift <= 63; ++shift) {
    // Shift 0 gives 9 + 2 = 11 bytes, shift 60 gives 0 + 2 = 2 bytes, and shift 4 gives 8 + 2 = 10
    // bytes.
    const size_t expected = (63 - shift) / 7 + 2;
    EXPECT_EQ(MustNewPrefixCodedInt64(12345, shift).size(), expected) << shift;
  }
  EXPECT_EQ(MustNewPrefixCodedInt64(0, 4).size(), 10u);
  EXPECT_EQ(MustNewPrefixCodedInt64(0, 60).size(), 2u);
  EXPECT_EQ(MustNewPrefixCodedInt64(0, 63).size(), 2u);
}

TEST(PrefixCoded, RoundTripsAndKeepsOrder) {
  std::mt19937_64 rng(7);
  std::vector<int64_t> values = {std::numeric_limits<int64_t>::min(), -1, 0, 1, std::numeric_limits<int64_t>::max()};
  for (int i = 0; i < 1000; ++i) values.push_back(static_cast<int64_t>(rng()));
  std::sort(values.begin(), values.end());
  for (unsigned shift : {0u, 4u, 32u, 60u}) {
    std::string previous;
    for (int64_t v : values) {
      const std::string code = MustNewPrefixCodedInt64(v, shift);
      // The values are sorted first, so comparing each code bytewise with the one before checks
      // that the codes sort like the numbers, negatives included.
      EXPECT_LE(previous, code);
      previous = code;
      // The mask keeps the bits at and above the shift. With shift 4, 0x1F decodes as 0x10.
      const uint64_t mask = shift == 0 ? ~0ull : ~((1ull << shift) - 1);
      ASSERT_EQ(PrefixCodedInt64(code).value(), static_cast<int64_t>(static_cast<uint64_t>(v) & mask));
      ASSERT_EQ(PrefixCodedShift(code).value(), shift);
    }
  }
}

TEST(PrefixCoded, Errors) {
  // Only shifts 0 through 63 are accepted.
  EXPECT_EQ(NewPrefixCodedInt64(1, 64).error().message(), "cannot shift 64, must be between 0 and 63");
  // Empty and malformed codes all give the same message.
  EXPECT_EQ(PrefixCodedShift("").error().message(), "invalid prefix coded value");
  EXPECT_EQ(PrefixCodedShift(bytes({0x20 + 63, 0})).error().message(), "invalid prefix coded value");
  EXPECT_EQ(PrefixCodedShift(bytes({0x10})).error().message(), "invalid prefix coded value");
  EXPECT_FALSE(PrefixCodedInt64(""));
}

TEST(FloatSortable, OrderMatchesNumbers) {
  const double values[] = {-std::numeric_limits<double>::infinity(), -1e300, -1.0, -1e-300, -0.0, 0.0,
                           1e-300, 1.0, 1e300, std::numeric_limits<double>::infinity()};
  for (size_t i = 0; i + 1 < std::size(values); ++i) {
    EXPECT_LE(Float64ToInt64(values[i]), Float64ToInt64(values[i + 1])) << values[i];
    // Codes must be strictly increasing, so -0.0 has to map below 0.0 rather than equal to it.
    EXPECT_LT(MustNewPrefixCodedInt64(Float64ToInt64(values[i]), 0),
              MustNewPrefixCodedInt64(Float64ToInt64(values[i + 1]), 0))
        << values[i];
  }
  // The values, infinities included, come back exactly. Since -0.0 == 0.0, this check alone does
  // not tell the two zeros apart.
  for (double v : values) EXPECT_EQ(Int64ToFloat64(Float64ToInt64(v)), v);
}

TEST(Interleave, SpreadsBitsAndInverts) {
  // The first argument's bits land in the even positions and the second's in the odd ones, as the
  // all-ones cases show.
  EXPECT_EQ(Interleave(1, 0), 1u);
  EXPECT_EQ(Interleave(0, 1), 2u);
  EXPECT_EQ(Interleave(0xFFFFFFFF, 0), 0x5555555555555555ull);
  EXPECT_EQ(Interleave(0, 0xFFFFFFFF), 0xAAAAAAAAAAAAAAAAull);
  const uint64_t mixed = Interleave(0x12345678, 0x9ABCDEF0);
  EXPECT_EQ(Deinterleave(mixed), 0x12345678u);
  // Shifting right by one moves the odd bits to the even positions, so Deinterleave recovers the
  // second argument.
  EXPECT_EQ(Deinterleave(mixed >> 1), 0x9ABCDEF0u);
}

}  // namespace
}  // namespace nimbo::numeric
