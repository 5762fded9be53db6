/*
 * Checks ByteReader and the encoders it pairs with. Uvarints carry seven bits per byte, low group
 * first, and decoding rejects truncated input and values past 64 bits without advancing.
 * Fixed-width reads are big-endian and fail instead of reading past the end. At refuses offsets
 * beyond the buffer.
 */
#include "plinth/v15/byte_reader.h"

#include <gtest/gtest.h>

#include <vector>

#include "plinth/v15/encoding.h"
#include "plinth_test_util.h"

namespace nimbo::plinth::v15 {
namespace {

using testing::Bytes;

TEST(Uvarint, EncodesLowGroupFirstAndRoundTrips) {
  struct Case {
    uint64_t value;
    std::vector<uint8_t> bytes;
  };
  // For 300, the low seven bits 0x2C gain the continuation bit to give 0xAC, and 300 >> 7 = 2
  // gives the final 0x02.
  const Case cases[] = {
      {0, {0x00}},
      {1, {0x01}},
      {127, {0x7F}},
      {128, {0x80, 0x01}},
      {300, {0xAC, 0x02}},
      {16384, {0x80, 0x80, 0x01}},
      {~uint64_t{0}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> out;
    AppendUvarint(&out, c.value);
    EXPECT_EQ(out, c.bytes) << c.value;
    EXPECT_EQ(UvarintLen(c.value), c.bytes.size()) << c.value;
    ByteReader r(out);
    auto v = r.Uvarint();
    ASSERT_TRUE(v) << v.error().message();
    EXPECT_EQ(*v, c.value);
    EXPECT_TRUE(r.AtEnd());
  }
}

TEST(Uvarint, RejectsTruncatedAndOverlongInput) {
  const std::vector<uint8_t> bad[] = {
      {},                                                            // nothing
      {0x80},                                                        // continuation without a next byte
      {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02},  // bit 64
      {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x81, 0x00},
  };
  // A failed decode leaves the position at 0, so the caller can still see where the bad value
  // began.
  for (const auto& b : bad) {
    ByteReader r(b);
    auto v = r.Uvarint();
    EXPECT_FALSE(v) << "decoded " << (v ? *v : 0) << " from " << b.size() << " bytes";
    EXPECT_EQ(r.pos(), 0u);
  }
  const auto overlong = Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02});
  ByteReader r(overlong);
  EXPECT_EQ(r.Uvarint().error().message(), "memUvarintReader overflow");
}

TEST(ByteReader, FixedWidthIsBigEndianAndBoundsChecked) {
  const auto b = Bytes({0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0xA0, 0xB0, 0xC0});
  ByteReader r(b);
  EXPECT_EQ(*r.U64(), 0x0102030405060708u);
  // With three bytes left, a four-byte read fails and the position stays at 8.
  EXPECT_FALSE(r.U32());  // three bytes left
  EXPECT_EQ(r.pos(), 8u);
  auto rest = r.Bytes(3);
  ASSERT_TRUE(rest);
  EXPECT_EQ(std::vector<uint8_t>(rest->begin(), rest->end()), Bytes({0xA0, 0xB0, 0xC0}));
  // Once all bytes have been read, any positive Bytes or Skip fails, while Skip(0) still succeeds.
  EXPECT_FALSE(r.Bytes(1));
  EXPECT_FALSE(r.Skip(1));
  EXPECT_TRUE(r.Skip(0));

  std::vector<uint8_t> u32(4);
  EncodeU32(0xDEADBEEF, u32.data());
  EXPECT_EQ(u32, Bytes({0xDE, 0xAD, 0xBE, 0xEF}));
  EXPECT_EQ(*ByteReader(u32).U32(), 0xDEADBEEFu);
}

TEST(ByteReader, AtRejectsOffsetsPastTheEnd) {
  const auto b = Bytes({1, 2, 3});
  // An offset equal to the size is accepted with nothing remaining. One byte further is rejected,
  // as is the largest 64-bit offset.
  EXPECT_TRUE(ByteReader::At(b, 3));  // at the end: nothing left to read
  EXPECT_EQ(ByteReader::At(b, 3)->remaining(), 0u);
  auto r = ByteReader::At(b, 4);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "offset 4 outside segment data of 3 bytes");
  EXPECT_FALSE(ByteReader::At(b, ~uint64_t{0}));
}

}  // namespace
}  // namespace nimbo::plinth::v15
