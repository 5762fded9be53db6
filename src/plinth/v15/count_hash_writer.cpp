/*
 * Passes writes to the sink, and for the part the sink took it advances the byte count, extends
 * the CRC unless the writer only counts, and reports the bytes. The helpers encode into a stack
 * buffer and go through WriteAll, so a short write becomes an error.
 */
#include "plinth/v15/count_hash_writer.h"

#include <algorithm>

#include <fmt/core.h>

#include "plinth/v15/crc32.h"
#include "plinth/v15/encoding.h"

namespace nimbo::plinth::v15 {

Result<size_t> CountHashWriter::Write(std::span<const uint8_t> bytes) {
  NIMBO_ASSIGN_OR_RETURN(auto n, sink_->Write(bytes));
  // Clamping keeps a sink that reports more than it was given from pushing the count or CRC past
  // these bytes.
  const size_t taken = std::min(n, bytes.size());
  if (checksum_) crc_ = ExtendCrc32(crc_, bytes.first(taken));
  count_ += taken;
  if (reporter_ != nullptr) reporter_->ReportBytesWritten(taken);
  return n;
}

Status CountHashWriter::WriteAll(std::span<const uint8_t> bytes) {
  NIMBO_ASSIGN_OR_RETURN(auto n, Write(bytes));
  if (n != bytes.size()) return Fail(fmt::format("short write {}/{}", n, bytes.size()));
  return {};
}

Status CountHashWriter::WriteUvarint(uint64_t v) {
  uint8_t buf[kMaxUvarintLen];
  // EncodeUvarint returns the encoded length, which bounds the span.
  return WriteAll({buf, EncodeUvarint(v, buf)});
}

Status CountHashWriter::WriteU64(uint64_t v) {
  uint8_t buf[8];
  EncodeU64(v, buf);
  return WriteAll(buf);
}

Status CountHashWriter::WriteU32(uint32_t v) {
  uint8_t buf[4];
  EncodeU32(v, buf);
  return WriteAll(buf);
}

}  // namespace nimbo::plinth::v15
