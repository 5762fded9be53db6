/*
 * Tests the byte form of frequency/norm and location entries written into chunked integer streams
 * and read back with ByteReader. OnlyChunk closes a coder, appends its stream after one leading
 * byte, decodes it and returns chunk 0's bytes. A frequency entry is the uvarint freq × 2 +
 * hasLocations, followed by the norm only when the frequency is nonzero. A location entry is a
 * uvarint byte length, then per record field, pos, start, end, an array-position count and the
 * positions.
 */
#include "plinth/v15/posting_entries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plinth/v15/chunked_int_decoder.h"
#include "plinth_test_util.h"

namespace nimbo::plinth::v15 {
namespace {

using testing::Bytes;

// The bytes of a closed coder's only chunk.
std::vector<uint8_t> OnlyChunk(ChunkedIntCoder* coder) {
  coder->Close();
  std::vector<uint8_t> out = Bytes({0xEE});  // streams never start at offset 0
  coder->AppendStream(&out);
  ChunkedIntDecoder d;
  // The stream was appended at offset 1, after the leading byte.
  EXPECT_TRUE(d.Reset(out, 1));
  auto chunk = d.Chunk(0);
  EXPECT_TRUE(chunk);
  return {chunk->begin(), chunk->end()};
}

TEST(PostingEntries, FrequencyEntriesOmitTheNormOfAZeroFrequency) {
  ChunkedIntCoder freqs(1024, 9);
  AddFreqNormEntry(&freqs, 1, {2, true, 7});
  AddFreqNormEntry(&freqs, 4, {0, false, 99});
  AddFreqNormEntry(&freqs, 5, {1, false, 300});
  const auto chunk = OnlyChunk(&freqs);
  // {2, true, 7} gives 0x05 0x07; {0, false, 99} gives only 0x00 since its norm is dropped; {1,
  // false, 300} gives 0x02 then 300 as 0xAC 0x02.
  EXPECT_EQ(chunk, Bytes({0x05, 0x07, 0x00, 0x02, 0xAC, 0x02}));

  ByteReader r(chunk);
  const FreqNormEntry want[] = {{2, true, 7}, {0, false, 0}, {1, false, 300}};
  for (const FreqNormEntry& w : want) {
    auto e = ReadFreqNormEntry(&r);
    ASSERT_TRUE(e) << e.error().message();
    EXPECT_EQ(e->freq, w.freq);
    EXPECT_EQ(e->hasLocations, w.hasLocations);
    EXPECT_EQ(e->normBits, w.normBits);
  }
  EXPECT_EQ(ReadFreqNormEntry(&r).error().message(),
            "error reading frequency: uvarint at offset 6 truncated by the end of 6 bytes");
  // Keeps only the 0x05, so the norm after a nonzero frequency is missing at offset 1.
  ByteReader cut(std::span<const uint8_t>(chunk).first(1));
  EXPECT_EQ(ReadFreqNormEntry(&cut).error().message(),
            "error reading norm: uvarint at offset 1 truncated by the end of 1 bytes");
}

TEST(PostingEntries, LocationEntryStartsWithTheLengthOfItsRecords) {
  const std::vector<uint64_t> positions = {3, 300};
  const LocationRecord records[] = {{1, 1, 0, 5, {}}, {2, 2, 6, 200, positions}};
  ChunkedIntCoder locs(1024, 9);
  std::vector<uint8_t> scratch;
  AddLocationEntry(&locs, 0, records, &scratch);
  AddLocationEntry(&locs, 3, std::span(records).first(1), &scratch);
  const auto chunk = OnlyChunk(&locs);
  // The first entry's 14 bytes are 5 for record one plus 9 for record two: 2, 2, 6, 200 as two
  // bytes, count 2, 3, and 300 as two bytes.
  EXPECT_EQ(chunk, Bytes({0x0E,                      // 14 bytes of records
                          1, 1, 0, 5, 0,             // field 1, pos 1, 0..5, no array positions
                          2, 2, 6, 0xC8, 0x01, 2, 3, 0xAC, 0x02,
                          0x05, 1, 1, 0, 5, 0}));

  ByteReader r(chunk);
  std::vector<LocationValue> got;
  // The stale 42 checks that each read replaces the positions rather than appending; records index
  // into this shared vector through arrayBegin and arrayEnd.
  std::vector<uint64_t> got_positions = {42};
  ASSERT_TRUE(ReadLocationEntry(&r, &got, &got_positions));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1].field, 2u);
  EXPECT_EQ(got[1].pos, 2u);
  EXPECT_EQ(got[1].start, 6u);
  EXPECT_EQ(got[1].end, 200u);
  EXPECT_EQ(std::vector<uint64_t>(got_positions.begin() + got[1].arrayBegin, got_positions.begin() + got[1].arrayEnd),
            positions);
  EXPECT_EQ(got[0].arrayBegin, got[0].arrayEnd);
  ASSERT_TRUE(ReadLocationEntry(&r, &got, &got_positions));
  // got is replaced too: one record for the second entry, and its positions vector is now empty.
  EXPECT_EQ(got.size(), 1u);
  EXPECT_TRUE(got_positions.empty());
  EXPECT_TRUE(r.AtEnd());
}

// The writer keeps one byte for numBytes in front of the records and makes
// room for more once it knows their length: 25 and 26 records of five bytes
// sit on either side of the one-byte limit, behind bytes already in the
// buffer.
TEST(PostingEntries, LocationEntryLengthTakesTheBytesItNeeds) {
  // Each record here is five one-byte values, so 25 records give 125 bytes and a one-byte length,
  // while 26 give 130 and need two; 300 records also have values that take two bytes.
  for (const uint64_t records : {1u, 25u, 26u, 300u}) {
    std::vector<uint8_t> out = {0xAB};
    LocationEntryWriter entry(&out);
    for (uint64_t i = 0; i < records; ++i) entry.Add(i % 3, i, 2 * i, 100 + i, {});
    entry.Finish();
    // Finish must move the records to make room for a longer length without touching bytes already
    // in out.
    ASSERT_EQ(out.front(), 0xAB);
    ByteReader r(std::span<const uint8_t>(out).subspan(1));
    const auto num_bytes = r.Uvarint();
    ASSERT_TRUE(num_bytes);
    EXPECT_EQ(*num_bytes, r.remaining()) << records << " records";
    ByteReader again(std::span<const uint8_t>(out).subspan(1));
    std::vector<LocationValue> got;
    std::vector<uint64_t> positions;
    ASSERT_TRUE(ReadLocationEntry(&again, &got, &positions));
    ASSERT_EQ(got.size(), records);
    EXPECT_EQ(got.back().pos, records - 1);
    EXPECT_EQ(got.back().end, 100 + records - 1);
    EXPECT_TRUE(again.AtEnd());
  }
}

TEST(PostingEntries, CorruptLocationEntriesAreErrors) {
  struct Case {
    std::vector<uint8_t> chunk;
    std::string message;
  };
  // Record error offsets count from the first record byte, because the reader is bounded to
  // numBytes; 0x7F positions in one byte is refused before reading, since each position takes at
  // least one byte.
  const Case cases[] = {
      {{}, "error reading location numLocsBytes: uvarint at offset 0 truncated by the end of 0 bytes"},
      {{0x09, 1, 1, 0, 5, 0}, "error reading location numLocsBytes: read of 9 bytes at offset 1 runs past the end of 6 bytes"},
      // numBytes ends inside a record: the record may not borrow the next entry's bytes.
      {{0x03, 1, 1, 0, 5, 0}, "error reading location end: uvarint at offset 3 truncated by the end of 3 bytes"},
      {{0x06, 1, 1, 0, 5, 0x7F, 1}, "error reading array position: 127 positions in 1 bytes"},
      {{0x06, 1, 1, 0, 5, 0x01, 0x80}, "error reading array position: uvarint at offset 5 truncated by the end of 6 bytes"},
  };
  for (const Case& c : cases) {
    ByteReader r(c.chunk);
    std::vector<LocationValue> got;
    std::vector<uint64_t> positions;
    auto status = ReadLocationEntry(&r, &got, &positions);
    ASSERT_FALSE(status) << c.message;
    EXPECT_EQ(status.error().message(), c.message);
  }
}

}  // namespace
}  // namespace nimbo::plinth::v15
