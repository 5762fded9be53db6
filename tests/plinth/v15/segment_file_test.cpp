/*
 * Checks that a finished segment reaches disk intact: the data bytes, then a footer carrying the
 * layout, then a CRC that VerifyCrc accepts, with the permission bits asked for. SampleData
 * produces the data through a CountHashWriter, so the CRC handed to WriteSegmentFile is the one
 * the counting writer computed over exactly those bytes. A failed write must leave no file at the
 * path. A FileWriter can itself be the sink of a counting writer, and the CRC it yields is the
 * standard one.
 */
#include "plinth/v15/segment_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "plinth/v15/chunk_mode.h"
#include "plinth/v15/count_hash_writer.h"
#include "plinth/v15/file_writer.h"
#include "temp_dir_test.h"
#include "util/file_io.h"

namespace nimbo::plinth::v15 {
namespace {

using SegmentFileTest = testing::TempDirTest;

// Segment data larger than the write buffer, with its CRC from the
// counting writer that produced it.
struct Data {
  std::vector<uint8_t> bytes;
  uint32_t crc = 0;
};
Data SampleData() {
  Data d;
  VectorSink sink(&d.bytes);
  CountHashWriter w(&sink);
  std::vector<uint8_t> chunk(10000);
  for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<uint8_t>(i * 31);
  EXPECT_TRUE(w.WriteAll(chunk));
  d.crc = w.Crc();
  return d;
}

TEST_F(SegmentFileTest, WritesDataAndFooterReadableAndPrivate) {
  const Data data = SampleData();
  // The footer only has to carry these offsets back: fieldsIndexOffset is 10000 - 16 = 9984,
  // inside the data, and kAbsent must come back as kAbsent.
  const SegmentLayout layout{
      .fieldsIndexOffset = data.bytes.size() - 16, .docValueOffset = kAbsent, .chunkMode = kDefaultChunkMode};
  const std::string path = File("000000000001.plinth");
  // An older, longer file under the same name is replaced entirely.
  ASSERT_TRUE(WriteNewFile(path, std::string(20000, 'o'), 0600));
  ASSERT_TRUE(WriteSegmentFile(path, data.bytes, data.crc, layout));

  auto read = ReadFile(path);
  ASSERT_TRUE(read);
  const std::vector<uint8_t> file(read->begin(), read->end());
  // The file is the data followed by exactly kFooterSize bytes; any tail left over from the
  // 20000-byte file would make it longer.
  ASSERT_EQ(file.size(), data.bytes.size() + kFooterSize);
  EXPECT_TRUE(std::equal(data.bytes.begin(), data.bytes.end(), file.begin()));
  auto f = ReadFooter(file);
  ASSERT_TRUE(f) << f.error().message();
  EXPECT_EQ(f->layout.fieldsIndexOffset, layout.fieldsIndexOffset);
  EXPECT_EQ(f->layout.docValueOffset, kAbsent);
  EXPECT_TRUE(VerifyCrc(file));

  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // Only the permission bits are compared, masking off the file-type bits that st_mode also holds.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(SegmentFileTest, FailureLeavesNothingBehind) {
  const Data data = SampleData();
  const std::string path = File("missing-dir/000000000002.plinth");
  // The parent directory does not exist, so the open fails and the message must start with "open
  // <path>: ".
  auto status = WriteSegmentFile(path, data.bytes, data.crc, SegmentLayout{});
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().message().rfind("open " + path + ": ", 0), 0u) << status.error().message();
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(SegmentFileTest, FileWriterFeedsACountingWriter) {
  auto file = FileWriter::Create(File("counted"), 0600);
  ASSERT_TRUE(file);
  CountHashWriter w(&*file);
  ASSERT_TRUE(w.WriteAll(std::vector<uint8_t>{'1', '2', '3', '4', '5', '6', '7', '8', '9'}));
  ASSERT_TRUE(file->Sync());
  ASSERT_TRUE(file->Close());
  // 0xCBF43926 is the standard CRC-32 check value for "123456789", so the counting writer computes
  // the common CRC-32 over whatever passes through it.
  EXPECT_EQ(w.Crc(), 0xCBF43926u);
  EXPECT_EQ(*ReadFile(File("counted")), "123456789");
}

}  // namespace
}  // namespace nimbo::plinth::v15
