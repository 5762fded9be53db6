/*
 * Writes a segment file: the data, then the footer built from the layout and the data's CRC,
 * through a 4096-byte buffered sink; then it flushes, syncs and closes. If any step fails, the
 * file is closed and unlinked, and that step's error is returned.
 */
#include "plinth/v15/segment_file.h"

#include <unistd.h>

#include <fmt/core.h>

#include "plinth/v15/file_writer.h"

namespace nimbo::plinth::v15 {

namespace {

constexpr unsigned kSegmentFileMode = 0600;
constexpr size_t kWriteBufferSize = 4096;

Status WriteAndSync(FileWriter* file, std::span<const uint8_t> data, uint32_t data_crc, const SegmentLayout& layout) {
  BufferedSink out(file, kWriteBufferSize);
  const auto tail = EncodeFooter(Footer{.layout = layout}, data_crc);
  for (std::span<const uint8_t> part : {data, std::span<const uint8_t>(tail)}) {
    NIMBO_ASSIGN_OR_RETURN(auto n, out.Write(part));
    if (n != part.size()) return Fail(fmt::format("short write {}/{}", n, part.size()));
  }
  // Buffered bytes must reach the file before Sync, or they would miss stable storage.
  NIMBO_RETURN_IF_ERROR(out.Flush());
  NIMBO_RETURN_IF_ERROR(file->Sync());
  return file->Close();
}

}  // namespace

Status WriteSegmentFile(const std::string& path, std::span<const uint8_t> data, uint32_t data_crc,
                        const SegmentLayout& layout) {
  NIMBO_ASSIGN_OR_RETURN(auto file, FileWriter::Create(path, kSegmentFileMode));
  auto status = WriteAndSync(&file, data, data_crc, layout);
  if (!status) {
    (void)file.Close();
    ::unlink(path.c_str());
  }
  return status;
}

}  // namespace nimbo::plinth::v15
