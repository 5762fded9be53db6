#include "weft/utf8/utf8_sequences.h"

#include <gtest/gtest.h>

namespace nimbo::weft::utf8 {
namespace {

bool IsScalar(uint32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// Every scalar of the range, and only those, is spelled by exactly one
// sequence: each in-range scalar matches once, out-of-range ones never, and
// the sequences spell exactly as many byte strings as there are scalars.
TEST(Utf8Sequences, CoverExactlyTheScalarsOfTheRange) {
  const std::pair<uint32_t, uint32_t> ranges[] = {
      {0, 0x10FFFF}, {'a', 'c'},       {0x7F, 0x80},     {0x7E, 0x801},   {0x80, 0x7FF},  {0xD000, 0xE100},
      {0xD800, 0xDFFF}, {0x10000, 0x10FFFF}, {0x3FF, 0x10401}, {0xFFFF, 0x10000}, {0x1234, 0x1234}, {5, 4}};
  Sequences seqs;
  RangeStack stack;
  for (auto [lo, hi] : ranges) {
    ASSERT_TRUE(NewSequencesPrealloc(lo, hi, &seqs, &stack));
    uint64_t spelled = 0;
    for (const Sequence& s : seqs) {
      uint64_t n = 1;
      for (int k = 0; k < s.len; ++k) n *= s.ranges[k].End - s.ranges[k].Start + 1;
      spelled += n;
    }
    uint64_t scalars = 0;
    for (uint32_t c = 0; c <= 0x10FFFF; ++c) {
      if (!IsScalar(c)) continue;
      uint8_t buf[4];
      int len = EncodeRune(c, buf);
      int matches = 0;
      for (const Sequence& s : seqs) {
        if (s.len != len) continue;
        bool all = true;
        for (int k = 0; k < len && all; ++k) all = s.ranges[k].Matches(buf[k]);
        matches += all;
      }
      const bool in = lo <= c && c <= hi;
      scalars += in;
      ASSERT_EQ(matches, in ? 1 : 0) << std::hex << "range " << lo << "-" << hi << " scalar " << c;
    }
    EXPECT_EQ(spelled, scalars) << std::hex << lo << "-" << hi;
  }
}

TEST(Utf8Sequences, SplitAtEncodingLengths) {
  Sequences seqs;
  RangeStack stack;
  ASSERT_TRUE(NewSequencesPrealloc(0, 0x7FF, &seqs, &stack));
  ASSERT_EQ(seqs.size(), 2u);
  EXPECT_EQ(seqs[0].len, 1);
  EXPECT_EQ(seqs[0].ranges[0], (Range{0, 0x7F}));
  EXPECT_EQ(seqs[1].len, 2);
  EXPECT_EQ(seqs[1].ranges[0], (Range{0xC2, 0xDF}));
  EXPECT_EQ(seqs[1].ranges[1], (Range{0x80, 0xBF}));
}

}  // namespace
}  // namespace nimbo::weft::utf8
