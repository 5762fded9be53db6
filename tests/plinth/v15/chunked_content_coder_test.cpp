#include "plinth/v15/chunked_content_coder.h"

#include <gtest/gtest.h>
#include <snappy.h>

#include <map>
#include <string>
#include <vector>

#include "plinth/v15/byte_reader.h"
#include "plinth_test_util.h"

namespace nimbo::plinth::v15 {
namespace {

using testing::Bytes;
using testing::PutU64;

// Runs a coder over `values` (document number → value) the way a build does:
// every Add, one FlushContents, then Write.
std::vector<uint8_t> WriteArea(uint64_t max_doc_num, const std::map<uint64_t, std::string>& values,
                               bool progressive) {
  std::vector<uint8_t> out;
  VectorSink sink(&out);
  CountHashWriter w(&sink);
  ChunkedContentCoder coder(1024, max_doc_num, &w, progressive);
  for (const auto& [doc, value] : values) EXPECT_TRUE(coder.Add(doc, Bytes(value)));
  EXPECT_TRUE(coder.FlushContents());
  const uint64_t before = w.Count();
  auto written = coder.Write();
  EXPECT_TRUE(written);
  // Write reports its own bytes, not those already passed on progressively.
  EXPECT_EQ(*written, w.Count() - before);
  return out;
}

TEST(ChunkedContentCoder, FieldWithoutValuesIsChunkZeroAndTheTrailer) {
  EXPECT_EQ(WriteArea(0, {}, false), Bytes({0x00, 0x00,  // chunk 0: no entries, snappy of ""
                                            0x02,        // chunk ends
                                            0, 0, 0, 0, 0, 0, 0, 1,    // length of the ends
                                            0, 0, 0, 0, 0, 0, 0, 1}));  // chunk count
}

TEST(ChunkedContentCoder, FirstValueInChunkTwoLeavesChunkZeroAndAnEmptyChunkOne) {
  std::vector<uint8_t> want = {0x00, 0x00,                    // chunk 0
                               0x01, 0x80, 0x10, 0x03,        // one entry: doc 2048, end 3
                               0x03, 0x08, 'a', 'b', 0xFF,    // snappy literal "ab\xff"
                               0x02, 0x02, 0x0B};             // ends of chunks 0, 1, 2
  PutU64(&want, 3);
  PutU64(&want, 3);
  EXPECT_EQ(WriteArea(2048, {{2048, "ab\xff"}}, false), want);
}

TEST(ChunkedContentCoder, ProgressiveWriteProducesTheSameArea) {
  std::map<uint64_t, std::string> values;
  for (uint64_t d = 3; d < 5000; d += 7) values[d] = "term" + std::to_string(d % 13) + "\xff";
  EXPECT_EQ(WriteArea(4999, values, true), WriteArea(4999, values, false));
}

// Reads the area back the way its layout says: the trailer from the end,
// the chunk ends, then each chunk's entries and Snappy block.
std::map<uint64_t, std::string> ReadArea(const std::vector<uint8_t>& area) {
  std::map<uint64_t, std::string> values;
  ByteReader tail = *ByteReader::At(area, area.size() - 16);
  const uint64_t ends_len = *tail.U64();
  const uint64_t chunks = *tail.U64();
  ByteReader ends = *ByteReader::At(area, area.size() - 16 - ends_len);
  uint64_t start = 0;
  for (uint64_t c = 0; c < chunks; ++c) {
    const uint64_t end = *ends.Uvarint();
    if (end == start) continue;
    ByteReader chunk(std::span<const uint8_t>(area).subspan(start, end - start));
    const uint64_t n = *chunk.Uvarint();
    std::vector<std::pair<uint64_t, uint64_t>> entries;
    for (uint64_t i = 0; i < n; ++i) {
      const uint64_t doc = *chunk.Uvarint();
      entries.emplace_back(doc, *chunk.Uvarint());
    }
    auto block = *chunk.Bytes(chunk.remaining());
    std::string data;
    EXPECT_TRUE(snappy::Uncompress(reinterpret_cast<const char*>(block.data()), block.size(), &data));
    uint64_t from = 0;
    for (const auto& [doc, to] : entries) {
      EXPECT_EQ(doc / 1024, c);
      values[doc] = data.substr(from, to - from);
      from = to;
    }
    start = end;
  }
  EXPECT_EQ(ends.pos(), area.size() - 16);
  return values;
}

TEST(ChunkedContentCoder, RoundTripsValuesAcrossChunks) {
  std::map<uint64_t, std::string> values;
  for (uint64_t d = 0; d < 4000; d += 3) {
    if (d / 1024 == 2) continue;  // a whole chunk without values
    values[d] = std::string(d % 5, 'x') + "\xff" + std::to_string(d) + "\xff";
  }
  const auto area = WriteArea(3999, values, false);
  EXPECT_EQ(ReadArea(area), values);
}

TEST(ChunkedContentCoder, ResetStartsAFreshArea) {
  std::vector<uint8_t> out;
  VectorSink sink(&out);
  CountHashWriter w(&sink);
  ChunkedContentCoder coder(1024, 2047, &w, false);
  ASSERT_TRUE(coder.Add(1500, Bytes("old\xff")));
  ASSERT_TRUE(coder.FlushContents());
  ASSERT_TRUE(coder.Write());
  out.clear();
  coder.Reset();
  ASSERT_TRUE(coder.Add(7, Bytes("new\xff")));
  ASSERT_TRUE(coder.FlushContents());
  ASSERT_TRUE(coder.Write());
  EXPECT_EQ(out, WriteArea(2047, {{7, "new\xff"}}, false));
}

}  // namespace
}  // namespace nimbo::plinth::v15
