#include "plinth/v15/crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

namespace nimbo::plinth::v15 {
namespace {

uint32_t Zlib(uint32_t crc, std::span<const uint8_t> bytes) {
  return static_cast<uint32_t>(crc32(crc, bytes.data(), static_cast<uInt>(bytes.size())));
}

std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> out(n);
  for (uint8_t& b : out) b = static_cast<uint8_t>(rng());
  return out;
}

// Every length around the folding thresholds (64 bytes, 16-byte blocks,
// the four-lane loop) at every alignment, from a zero and a running CRC.
TEST(Crc32, EqualsZlibOverLengthsAndAlignments) {
  const std::vector<uint8_t> data = RandomBytes(600, 1);
  for (size_t offset = 0; offset < 16; ++offset) {
    for (size_t len = 0; offset + len <= data.size() && len <= 400; ++len) {
      const auto bytes = std::span(data).subspan(offset, len);
      for (uint32_t start : {0u, 0xCBF43926u, 0xFFFFFFFFu}) {
        ASSERT_EQ(ExtendCrc32(start, bytes), Zlib(start, bytes)) << "offset " << offset << " len " << len;
      }
    }
  }
}

TEST(Crc32, SplitsDoNotChangeTheResult) {
  const std::vector<uint8_t> data = RandomBytes((1 << 20) + 77, 2);
  const uint32_t whole = Zlib(0, data);
  EXPECT_EQ(ExtendCrc32(0, data), whole);

  std::mt19937 rng(3);
  for (int trial = 0; trial < 50; ++trial) {
    uint32_t crc = 0;
    size_t at = 0;
    while (at < data.size()) {
      // Mostly short pieces, now and then a long one.
      const size_t cap = rng() % 8 == 0 ? 100000 : 200;
      const size_t n = std::min<size_t>(rng() % cap, data.size() - at);
      crc = ExtendCrc32(crc, std::span(data).subspan(at, n));
      at += n;
    }
    ASSERT_EQ(crc, whole) << "trial " << trial;
  }
}

// Runs of equal bytes exercise the reduction with few set bits.
TEST(Crc32, EqualsZlibOnUniformBytes) {
  for (uint8_t fill : {0x00, 0xFF, 0x80, 0x01}) {
    const std::vector<uint8_t> data(4096 + 13, fill);
    EXPECT_EQ(ExtendCrc32(0, data), Zlib(0, data)) << int{fill};
  }
}

}  // namespace
}  // namespace nimbo::plinth::v15
