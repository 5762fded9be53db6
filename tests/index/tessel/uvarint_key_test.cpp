/*
 * Checks the order-preserving key encoding of unsigned 64-bit values. Each value must encode to an
 * exact byte string and decode back, byte-wise comparison of encodings must match numeric order,
 * and malformed keys must fail with specific messages. Per the cases, values up to 109 take one
 * byte, and larger ones take a prefix byte followed by the big-endian value in the fewest bytes.
 */
#include "index/tessel/uvarint_key.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace nimbo::tessel {
namespace {

// Builds a key from byte values; casting each int to char lets bytes above 0x7F be written as
// plain hex.
std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

TEST(UvarintKey, EncodesEachLengthAtItsBoundaries) {
  struct Case {
    uint64_t value;
    std::string key;
  };
  // Pairs sit on both sides of each length change: 109 is the last one-byte key, and 110 already
  // needs a prefix and one payload byte.
  const Case cases[] = {
      {0, Bytes({0x88})},
      {1, Bytes({0x89})},
      {109, Bytes({0xF5})},
      {110, Bytes({0xF6, 0x6E})},
      {200, Bytes({0xF6, 0xC8})},
      {0xFF, Bytes({0xF6, 0xFF})},
      {0x100, Bytes({0xF7, 0x01, 0x00})},
      {0xFFFF, Bytes({0xF7, 0xFF, 0xFF})},
      {0x10000, Bytes({0xF8, 0x01, 0x00, 0x00})},
      {0xFFFFFFFF, Bytes({0xF9, 0xFF, 0xFF, 0xFF, 0xFF})},
      {0x100000000, Bytes({0xFA, 0x01, 0x00, 0x00, 0x00, 0x00})},
      {0xFFFFFFFFFFFF, Bytes({0xFB, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
      {0x01020304050607, Bytes({0xFC, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07})},
      {0x0100000000000000, Bytes({0xFD, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00})},
      {UINT64_MAX, Bytes({0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeUvarintKey(c.value), c.key) << c.value;
    auto decoded = DecodeUvarintKey(c.key);
    ASSERT_TRUE(decoded.has_value()) << c.value << ": " << decoded.error().message();
    EXPECT_EQ(*decoded, c.value);
  }
}

TEST(UvarintKey, ByteOrderIsNumericOrder) {
  std::mt19937_64 rng(17);
  std::vector<uint64_t> values = {0, 109, 110, 0xFF, 0x100, 0xFFFF, 0x10000, UINT64_MAX};
  // Shifting by a random amount spreads values over every magnitude, so every encoded length shows
  // up in the sorted list.
  for (int i = 0; i < 2000; ++i) values.push_back(rng() >> (rng() % 64));
  std::ranges::sort(values);
  for (size_t i = 1; i < values.size(); ++i) {
    const std::string a = EncodeUvarintKey(values[i - 1]);
    const std::string b = EncodeUvarintKey(values[i]);
    // Compares the keys as std::string, which is byte by byte, the order the encoding is meant to
    // preserve.
    EXPECT_EQ(a < b, values[i - 1] < values[i]) << values[i - 1] << " vs " << values[i];
    auto decoded = DecodeUvarintKey(b);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, values[i]);
  }
}

TEST(UvarintKey, RejectsMalformedKeys) {
  struct Case {
    std::string key;
    std::string error;
  };
  // The reported length is the first byte minus 0xF5: 0xFE gives 9, 0xFF gives 10, and 'i' (0x69)
  // gives -140.
  const Case cases[] = {
      {"", "insufficient bytes to decode uvarint value"},
      {Bytes({0xF7, 0x01}), R"(insufficient bytes to decode uvarint value: "\xf7\x01")"},
      {Bytes({0xFD, 0x01, 0x02}), R"(insufficient bytes to decode uvarint value: "\xfd\x01\x02")"},
      {Bytes({0xFE, 1, 2, 3, 4, 5, 6, 7, 8, 9}), "invalid uvarint length of 9"},
      {Bytes({0xFF}), "invalid uvarint length of 10"},
      // "i" and "m" sit beside encoded keys; no encoding starts below 0x88.
      {"i", "invalid uvarint length of -140"},
  };
  for (const Case& c : cases) {
    auto decoded = DecodeUvarintKey(c.key);
    ASSERT_FALSE(decoded.has_value()) << c.error;
    EXPECT_EQ(decoded.error().message(), c.error);
  }
}

}  // namespace
}  // namespace nimbo::tessel
