/*
 * Tests how a segment footer is encoded, read back and checked. SegmentFile passes the data
 * through a CountHashWriter and appends EncodeFooter's bytes, so the running CRC of the data
 * carries into the footer. The 44-byte footer holds four big-endian u64 layout items, then u32
 * chunk mode, u32 version and u32 CRC. ReadFooter checks size, version and how the layout offsets
 * fit the data, but not the checksum. VerifyCrc recomputes the CRC over everything before the last
 * four bytes.
 */
#include "plinth/v15/footer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plinth/v15/chunk_mode.h"
#include "plinth/v15/count_hash_writer.h"
#include "plinth/v15/crc32.h"
#include "plinth/v15/encoding.h"
#include "plinth_test_util.h"

namespace nimbo::plinth::v15 {
namespace {

using testing::Bytes;

// A segment file of `data` followed by its footer, with the data's CRC
// carried by a counting writer as a build does.
std::vector<uint8_t> SegmentFile(const std::vector<uint8_t>& data, const Footer& footer) {
  std::vector<uint8_t> file;
  VectorSink sink(&file);
  CountHashWriter w(&sink);
  EXPECT_TRUE(w.WriteAll(data));
  // The CRC passed in covers only the data, yet the stored CRC matches a CRC over data plus footer
  // items, so EncodeFooter extends it over its own items.
  const auto tail = EncodeFooter(footer, w.Crc());
  file.insert(file.end(), tail.begin(), tail.end());
  return file;
}

// 32 bytes of data: two stored-index slots at 4, doc-value index at 20, one
// field-index slot at 24.
Footer SampleFooter() {
  // Stored index at 4 with two 8-byte slots spans 4..20, so doc values start at 20 and the single
  // field-index slot fills 24..32.
  return {.layout = {.numDocs = 2,
                     .storedIndexOffset = 4,
                     .fieldsIndexOffset = 24,
                     .docValueOffset = 20,
                     .chunkMode = kDefaultChunkMode}};
}
const std::vector<uint8_t> kSampleData(32, 0x5A);

TEST(Footer, FixedBigEndianLayoutWithCrcOverEverythingBeforeIt) {
  const auto file = SegmentFile(kSampleData, SampleFooter());
  // 44 = 4 × 8 layout bytes + 4 chunk mode + 4 version + 4 CRC.
  ASSERT_EQ(file.size(), 32u + 44);
  // Drops the 32 data bytes and the trailing CRC, leaving the 40 item bytes.
  const std::vector<uint8_t> items(file.begin() + 32, file.end() - 4);
  EXPECT_EQ(items, Bytes({0, 0, 0, 0, 0, 0, 0, 2,      // numDocs
                          0, 0, 0, 0, 0, 0, 0, 4,      // storedIndexOffset
                          0, 0, 0, 0, 0, 0, 0, 24,     // fieldsIndexOffset
                          0, 0, 0, 0, 0, 0, 0, 20,     // docValueOffset
                          0, 0, 0x04, 0x02,            // chunkMode 1026
                          0, 0, 0, 15}));              // version
  const uint32_t crc = ExtendCrc32(0, std::span(file).first(file.size() - 4));
  EXPECT_EQ(DecodeU32(&file[file.size() - 4]), crc);
  EXPECT_TRUE(VerifyCrc(file));
}

TEST(Footer, RoundTrips) {
  auto file = SegmentFile(kSampleData, SampleFooter());
  auto f = ReadFooter(file);
  ASSERT_TRUE(f) << f.error().message();
  EXPECT_EQ(f->layout.numDocs, 2u);
  EXPECT_EQ(f->layout.storedIndexOffset, 4u);
  EXPECT_EQ(f->layout.fieldsIndexOffset, 24u);
  EXPECT_EQ(f->layout.docValueOffset, 20u);
  EXPECT_EQ(f->layout.chunkMode, kDefaultChunkMode);
  EXPECT_EQ(f->version, kVersion);
  EXPECT_EQ(f->crc, DecodeU32(&file[file.size() - 4]));

  // A merged segment without documents: field records and index only, and
  // an absent doc-value offset.
  const Footer empty{.layout = {.fieldsIndexOffset = 8, .docValueOffset = kAbsent, .chunkMode = kDefaultChunkMode}};
  auto g = ReadFooter(SegmentFile(std::vector<uint8_t>(16, 1), empty));
  ASSERT_TRUE(g) << g.error().message();
  EXPECT_EQ(g->layout.docValueOffset, kAbsent);
}

TEST(Footer, OpeningDoesNotVerifyTheCrcButVerifyCrcDoes) {
  const auto good = SegmentFile(kSampleData, SampleFooter());
  // A changed data byte, a changed footer item and a changed CRC all show.
  for (size_t pos : {size_t{0}, size_t{31}, size_t{32 + 35}, good.size() - 1}) {
    auto bad = good;
    bad[pos] ^= 0x01;
    // Only data flips are sure to still open, since a changed chunk mode might itself be refused
    // by ReadFooter.
    if (pos < 32) {
      EXPECT_TRUE(ReadFooter(bad)) << pos;
    }
    auto status = VerifyCrc(bad);
    ASSERT_FALSE(status) << "corruption at " << pos << " not detected";
    EXPECT_NE(status.error().message().find("checksum mismatch"), std::string::npos);
  }
}

TEST(Footer, RejectsShortForeignAndInconsistentFiles) {
  // Builds a file from the sample footer after `change` edits it, with a checksum that matches.
  auto with = [](auto change) {
    Footer f = SampleFooter();
    change(f);
    return SegmentFile(kSampleData, f);
  };
  auto good = SegmentFile(kSampleData, SampleFooter());
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    std::string message;  // empty: any error
  };
  const Case cases[] = {
      {"empty", {}, "segment too short for its footer: 0 bytes, need 44"},
      {"one byte short", std::vector<uint8_t>(good.end() - 43, good.end()),
       "segment too short for its footer: 43 bytes, need 44"},
      {"older version", with([](Footer& f) { f.version = 14; }), "unsupported version 14 != 15"},
      {"foreign bytes", Bytes(std::string(100, 'x')), "unsupported version 2021161080 != 15"},
      {"last byte cut off", std::vector<uint8_t>(good.begin(), good.end() - 1), ""},
      {"fields index past the data", with([](Footer& f) { f.layout.fieldsIndexOffset = 33; }), ""},
      {"fields index not whole u64s", with([](Footer& f) { f.layout.fieldsIndexOffset = 23; }), ""},
      {"stored index after fields index", with([](Footer& f) { f.layout.storedIndexOffset = 25; }), ""},
      {"stored index too long", with([](Footer& f) { f.layout.numDocs = 3; }), ""},
      {"stored index length overflows", with([](Footer& f) { f.layout.numDocs = uint64_t{1} << 61; }), ""},
      {"doc values past fields index", with([](Footer& f) { f.layout.docValueOffset = 25; }), ""},
  };
  for (const Case& c : cases) {
    // The foreign version 2021161080 is 0x78787878, four 'x' bytes, so the version check runs
    // before any layout check; the 1 << 61 case makes numDocs × 8 wrap to 0, so the length check
    // must not trust the product.
    auto f = ReadFooter(c.file);
    ASSERT_FALSE(f) << c.what;
    if (!c.message.empty()) {
      EXPECT_EQ(f.error().message(), c.message) << c.what;
    }
    // Files built by `with` carry correct checksums, so VerifyCrc also fails whenever the footer
    // itself is rejected.
    EXPECT_FALSE(VerifyCrc(c.file)) << c.what;
  }
}

}  // namespace
}  // namespace nimbo::plinth::v15
