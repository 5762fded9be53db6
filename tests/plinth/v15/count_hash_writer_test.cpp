/*
 * Tests CountHashWriter, which passes bytes on to a ByteSink while keeping a running count and
 * CRC-32 of what the sink accepted. When a StatsReporter is given, the writer also reports those
 * byte counts to it. VectorSink captures the output for comparison. LimitedSink stands in for a
 * sink that accepts only part of a write and then fails.
 */
#include "plinth/v15/count_hash_writer.h"

#include <gtest/gtest.h>

#include <vector>

#include "plinth_test_util.h"

namespace nimbo::plinth::v15 {
namespace {

using testing::Bytes;

// Takes at most `limit` bytes in all, then fails outright once exhausted.
class LimitedSink final : public ByteSink {
 public:
  explicit LimitedSink(size_t limit) : limit_(limit) {}
  // Accepts min(limit, size) bytes: 5 of 9 the first time, then an error once the limit reaches 0.
  Result<size_t> Write(std::span<const uint8_t> bytes) override {
    if (limit_ == 0) return Fail("disk full");
    const size_t n = std::min(limit_, bytes.size());
    limit_ -= n;
    return n;
  }

 private:
  size_t limit_;
};

class CountingReporter final : public segment::StatsReporter {
 public:
  // Adds up every report, so the total can be compared with Count().
  void ReportBytesWritten(uint64_t n) override { total += n; }
  uint64_t total = 0;
};

TEST(CountHashWriter, CountsAndChecksumsWhatItPassesOn) {
  std::vector<uint8_t> out;
  VectorSink sink(&out);
  CountingReporter reporter;
  CountHashWriter w(&sink, &reporter);
  EXPECT_EQ(w.Count(), 0u);
  EXPECT_EQ(w.Crc(), 0u);

  // The standard CRC-32 check value, written in uneven pieces.
  ASSERT_TRUE(w.WriteAll(Bytes("1234")));
  // An empty write must leave the count and the CRC unchanged.
  ASSERT_TRUE(w.WriteAll(Bytes("")));
  ASSERT_TRUE(w.WriteAll(Bytes("56789")));
  EXPECT_EQ(w.Crc(), 0xCBF43926u);
  EXPECT_EQ(w.Count(), 9u);
  EXPECT_EQ(reporter.total, 9u);
  EXPECT_EQ(out, Bytes("123456789"));

  ASSERT_TRUE(w.WriteUvarint(300));
  ASSERT_TRUE(w.WriteU64(0x0102030405060708));
  ASSERT_TRUE(w.WriteU32(0x0A0B0C0D));
  // 300 takes two uvarint bytes; the fixed-width values take 8 and 4.
  EXPECT_EQ(w.Count(), 9u + 2 + 8 + 4);
  // The fixed-width integers come out most significant byte first.
  EXPECT_EQ(std::vector<uint8_t>(out.begin() + 9, out.end()),
            Bytes({0xAC, 0x02, 1, 2, 3, 4, 5, 6, 7, 8, 0x0A, 0x0B, 0x0C, 0x0D}));
}

TEST(CountHashWriter, ShortAndFailedWritesAreErrorsAndCountOnlyWhatWasTaken) {
  LimitedSink sink(5);
  CountHashWriter w(&sink);
  auto status = w.WriteAll(Bytes("123456789"));
  ASSERT_FALSE(status);
  // WriteAll reports the short write of 5 of 9 bytes rather than writing again into the exhausted
  // sink.
  EXPECT_EQ(status.error().message(), "short write 5/9");
  EXPECT_EQ(w.Count(), 5u);

  std::vector<uint8_t> out;
  VectorSink vec(&out);
  CountHashWriter whole(&vec);
  ASSERT_TRUE(whole.WriteAll(Bytes("12345")));
  // The CRC covers only the 5 bytes the sink took, matching a writer that was given just those.
  EXPECT_EQ(w.Crc(), whole.Crc());

  status = w.WriteU64(1);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().message(), "disk full");
  // A write the sink refuses outright adds nothing to the count.
  EXPECT_EQ(w.Count(), 5u);
}

}  // namespace
}  // namespace nimbo::plinth::v15
