/*
 * Tests the chunked integer stream from three sides. ChunkSize picks a chunk size from a chunk
 * mode and the term and segment document counts. ChunkedIntCoder groups per-document entries into
 * chunks by document number; once closed, it appends a header (chunk count, then cumulative chunk
 * end offsets) followed by the chunk bytes. ChunkedIntDecoder reads that layout back one chunk at
 * a time. The coder's calls run Add or AddBytes, then Close, then AppendStream, with Reset or
 * SetChunkSize to reuse it. The decoder takes offset 0 as no stream and rejects headers that point
 * outside its bytes.
 */
#include "plinth/v15/chunked_int_coder.h"

#include <gtest/gtest.h>

#include <vector>

#include "plinth/v15/byte_reader.h"
#include "plinth/v15/chunk_mode.h"
#include "plinth/v15/chunked_int_decoder.h"
#include "plinth_test_util.h"

namespace nimbo::plinth::v15 {
namespace {

using testing::Bytes;

// Each case also checks the chunk count: documents 0 to num_docs-1 are split into runs of the
// chunk size, so 3000 documents in chunks of 1024 give 3 chunks, the last holding 952.
TEST(ChunkSize, FollowsTheChunkModeRule) {
  struct Case {
    uint32_t mode;
    uint64_t term_docs, num_docs, size, chunks;
  };
  const Case cases[] = {
      {1026, 5000, 5000, 1000, 5},  // a term in every document
      {1026, 10, 5000, 5000, 1},    // a rare term: one chunk
      {1026, 1024, 1500, 750, 2},
      {1026, 1, 1, 1, 1},
      {1025, 2000, 3000, 1024, 3},
      {1025, 1024, 3000, 3000, 1},
      {1024, 3, 10, 1024, 1},
      {1, 3, 10, 1, 10},
      {512, 3, 10, 512, 1},
  };
  for (const Case& c : cases) {
    auto size = ChunkSize(c.mode, c.term_docs, c.num_docs);
    // An assertion rather than an expectation, so that *size is never read from an error.
    ASSERT_TRUE(size) << c.mode << ": " << size.error().message();
    EXPECT_EQ(*size, c.size) << "mode " << c.mode << ", " << c.term_docs << " of " << c.num_docs;
    // The stream of such a term has one chunk per chunk size of the segment.
    EXPECT_EQ(ChunkedIntCoder(*size, c.num_docs - 1).chunk_count(), c.chunks) << "mode " << c.mode;
  }
}

TEST(ChunkSize, RejectsUnknownModesAndEmptySizes) {
  EXPECT_EQ(ChunkSize(0, 1, 10).error().message(), "unknown chunk mode 0");
  EXPECT_EQ(ChunkSize(1027, 1, 10).error().message(), "unknown chunk mode 1027");
  // A corrupt segment may claim no documents yet hold a postings list.
  EXPECT_FALSE(ChunkSize(1025, 1, 0));
  EXPECT_FALSE(ChunkSize(1026, 1, 0));
}

// Writes a closed coder's stream after `prefix` filler bytes.
struct Written {
  std::vector<uint8_t> bytes;
  uint64_t offset = 0;
  uint64_t length = 0;
};
Written WriteStream(ChunkedIntCoder* coder, size_t prefix = 0) {
  Written out;
  out.bytes.assign(prefix, 0xEE);
  // An empty coder leaves offset at 0 even after a prefix, so filler bytes are never taken for a
  // stream start.
  out.offset = coder->Empty() ? 0 : prefix;
  if (!coder->Empty()) out.length = coder->AppendStream(&out.bytes);
  return out;
}

TEST(ChunkedIntCoder, WritesHeaderOfCumulativeEndsThenChunks) {
  // Chunk size 2 with highest document 5 gives three chunks, the middle one empty.
  ChunkedIntCoder coder(/*chunk_size=*/2, /*max_doc_num=*/5);  // chunks {0,1} {2,3} {4,5}
  // A document's values and the next document's follow each other with no separator: {3,5} then
  // {2} form chunk 0's bytes 03 05 02.
  coder.Add(0, {3, 5});
  coder.Add(1, {2});
  coder.Add(4, {300});
  coder.Close();
  // Close must be idempotent, or the second call would alter the stream.
  coder.Close();  // a second close changes nothing
  const Written s = WriteStream(&coder, /*prefix=*/7);
  EXPECT_EQ(s.offset, 7u);
  // 9 bytes: four header bytes, three for chunk 0, and two for 300 in chunk 2.
  EXPECT_EQ(s.length, 9u);
  EXPECT_EQ(std::vector<uint8_t>(s.bytes.begin() + 7, s.bytes.end()),
            Bytes({0x03, 0x03, 0x03, 0x05,  // 3 chunks ending at 3, 3 (empty), 5
                   0x03, 0x05, 0x02,        // chunk 0
                   0xAC, 0x02}));           // chunk 2
}

// With no entries at all, the stream is skipped entirely: no header, and the buffer keeps only its
// 3 prefix bytes.
TEST(ChunkedIntCoder, StreamWithoutEntryBytesIsNotWritten) {
  ChunkedIntCoder coder(1024, 9);
  coder.Close();
  const Written s = WriteStream(&coder, /*prefix=*/3);
  EXPECT_EQ(s.offset, 0u);
  EXPECT_EQ(s.length, 0u);
  EXPECT_EQ(s.bytes.size(), 3u);
}

// Chunk size 1 and highest document 2 give three chunks; AddBytes bytes are copied verbatim, so
// 0x81 0x01 0x07 are not re-encoded, and the header ends 1, 1, 4 show chunk 1 as empty.
TEST(ChunkedIntCoder, AddBytesAppendsRawEntries) {
  ChunkedIntCoder coder(1, 2);
  coder.Add(0, {1});
  coder.AddBytes(2, Bytes({0x81, 0x01, 0x07}));
  coder.Close();
  const Written s = WriteStream(&coder);
  EXPECT_EQ(s.bytes, Bytes({0x03, 0x01, 0x01, 0x04, 0x01, 0x81, 0x01, 0x07}));
}

// Short entries are copied in overlapping fixed-size pieces: every length
// across those pieces' bounds, mixed with encoded values, and enough bytes
// to outgrow the coder's initial room several times.
TEST(ChunkedIntCoder, EntriesOfEveryLengthArriveWhole) {
  // A single chunk of 1000 documents, so the header is just count 1 and one end equal to the total
  // entry bytes.
  ChunkedIntCoder coder(1000, 999);
  std::vector<uint8_t> want;
  uint8_t next = 1;
  // Lengths 0 to 40 give 820 raw bytes plus 41 ten-byte values, 1230 in all; next wraps past 255,
  // which only changes byte values, not order.
  for (size_t len = 0; len <= 40; ++len) {
    std::vector<uint8_t> entry(len);
    for (uint8_t& b : entry) b = next++;
    coder.AddBytes(len, entry);
    want.insert(want.end(), entry.begin(), entry.end());
    // The largest uint64_t needs the full ten uvarint bytes, nine with the continuation bit and a
    // final 0x01.
    coder.Add(len, {~uint64_t{0}});  // ten bytes
    want.insert(want.end(), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01});
  }
  coder.Close();
  std::vector<uint8_t> stream;
  coder.AppendStream(&stream);
  ByteReader r(stream);
  // After reading the count and the single end, pos() is where the chunk bytes begin.
  ASSERT_EQ(r.Uvarint().value(), 1u);
  ASSERT_EQ(r.Uvarint().value(), want.size());
  EXPECT_EQ(std::vector<uint8_t>(stream.begin() + static_cast<ptrdiff_t>(r.pos()), stream.end()), want);
}

TEST(ChunkedIntCoder, ReusedCoderWritesWhatAFreshOneWrites) {
  ChunkedIntCoder reused(3, 20);
  reused.Add(2, {9, 9});
  reused.Add(19, {4});
  reused.Close();
  // The first stream is written and discarded so that the comparison below shows Reset drops those
  // entries.
  WriteStream(&reused);

  reused.Reset();
  reused.Add(5, {1});
  reused.Close();
  ChunkedIntCoder fresh(3, 20);
  fresh.Add(5, {1});
  fresh.Close();
  EXPECT_EQ(WriteStream(&reused).bytes, WriteStream(&fresh).bytes);

  // SetChunkSize(4, 7) splits documents 0 to 7 into two chunks of four; the same coder must then
  // match one built with those sizes.
  reused.SetChunkSize(4, 7);
  EXPECT_EQ(reused.chunk_count(), 2u);
  reused.Add(6, {2});
  reused.Close();
  ChunkedIntCoder resized(4, 7);
  resized.Add(6, {2});
  resized.Close();
  EXPECT_EQ(WriteStream(&reused).bytes, WriteStream(&resized).bytes);
}

// Frequency/norm entries of a term in every one of 5000 documents, as a
// build with the default chunk mode writes them, read back chunk by chunk.
TEST(ChunkedIntCoder, RoundTripsThroughTheDecoderChunkByChunk) {
  constexpr uint64_t kDocs = 5000;
  // The default mode for a term in all 5000 documents must yield the five chunks the decoder is
  // required to report below.
  const uint64_t chunk_size = *ChunkSize(kDefaultChunkMode, kDocs, kDocs);
  ChunkedIntCoder coder(chunk_size, kDocs - 1);
  auto freq = [](uint64_t d) { return d % 7; };
  // The modulo keeps each norm within 32 bits.
  auto norm = [](uint64_t d) { return d * 1000003 % 4294967296; };
  for (uint64_t d = 0; d < kDocs; ++d) {
    const uint64_t f = freq(d);
    // A zero frequency writes a lone 0; otherwise the first value is freq*2 plus the document's
    // low bit, followed by the norm. For d = 9: freq 2, value 5, then norm(9).
    if (f == 0) {
      coder.Add(d, {0});
    } else {
      coder.Add(d, {f * 2 + (d & 1), norm(d)});
    }
  }
  coder.Close();
  const Written s = WriteStream(&coder, /*prefix=*/1);

  ChunkedIntDecoder decoder;
  ASSERT_TRUE(decoder.Reset(s.bytes, s.offset));
  ASSERT_EQ(decoder.chunk_count(), 5u);
  uint64_t d = 0;
  for (uint64_t c = 0; c < decoder.chunk_count(); ++c) {
    auto chunk = decoder.Chunk(c);
    ASSERT_TRUE(chunk);
    ByteReader r(*chunk);
    for (; !r.AtEnd(); ++d) {
      // Documents are read back in order across chunks, so document d must come from chunk d /
      // chunk_size.
      ASSERT_EQ(d / chunk_size, c) << "document " << d << " read from the wrong chunk";
      const uint64_t a = *r.Uvarint();
      ASSERT_EQ(a / 2, freq(d));
      ASSERT_EQ(a & 1, freq(d) == 0 ? 0 : d & 1);
      // Only a nonzero frequency (value 2 or more) has a norm after it; reading one after a 0
      // would consume the next document's entry.
      if (a >= 2) {
        ASSERT_EQ(*r.Uvarint(), norm(d));
      }
    }
  }
  // Every document was read exactly once across the five chunks.
  EXPECT_EQ(d, kDocs);
  // Asking for chunk 5 of 5 is an error, not an empty chunk.
  EXPECT_EQ(decoder.Chunk(5).error().message(), "tried to load freq chunk that doesn't exist 5/(5)");
}

TEST(ChunkedIntDecoder, OffsetZeroIsAStreamOfEmptyChunks) {
  ChunkedIntDecoder decoder;
  // At offset 0 the bytes are ignored, and any chunk index, even past any count, gives an empty
  // chunk.
  ASSERT_TRUE(decoder.Reset(Bytes({1, 2, 3}), 0));
  auto chunk = decoder.Chunk(7);
  ASSERT_TRUE(chunk);
  EXPECT_TRUE(chunk->empty());
}

TEST(ChunkedIntDecoder, RejectsHeadersThatPointOutsideTheSegment) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"huge chunk count", {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x01}},
      {"ends go backwards", {0x00, 0x02, 0x02, 0x01, 0xAA, 0xBB}},
      {"last end past the data", {0x00, 0x01, 0x05, 0xAA, 0xBB}},
      {"header cut short", {0x00, 0x03, 0x01}},
      {"overlong uvarint", {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
  };
  for (const Case& c : cases) {
    ChunkedIntDecoder decoder;
    // Each case's stream starts at offset 1, after one filler byte.
    EXPECT_FALSE(decoder.Reset(c.bytes, 1)) << c.what;
  }
  ChunkedIntDecoder decoder;
  EXPECT_FALSE(decoder.Reset(Bytes({0x01}), 2)) << "offset past the segment";
}

TEST(ChunkedIntDecoder, EveryTruncationOfAValidStreamFailsCleanly) {
  // Chunk size 2 and highest document 9 give five chunks, for documents 0, 3, 6 and 9.
  ChunkedIntCoder coder(2, 9);
  for (uint64_t d = 0; d < 10; d += 3) coder.Add(d, {d * 2 + 1, 1000 + d});
  coder.Close();
  // Offset 0 means "no stream", so the stream is written at offset 1.
  const Written s = WriteStream(&coder, /*prefix=*/1);
  ChunkedIntDecoder decoder;
  ASSERT_TRUE(decoder.Reset(s.bytes, 1));
  // Every proper prefix must fail, whether the cut falls in the header or in chunk data, since the
  // last end has to lie within the bytes.
  for (size_t len = 1; len < s.bytes.size(); ++len) {
    const std::vector<uint8_t> cut(s.bytes.begin(), s.bytes.begin() + len);
    EXPECT_FALSE(decoder.Reset(cut, 1)) << "accepted a stream cut to " << len << " bytes";
  }
}

}  // namespace
}  // namespace nimbo::plinth::v15
