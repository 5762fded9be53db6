#pragma once
// The writer every section of a segment goes through. It counts the bytes
// written, because each section's offset is the count at the moment the
// section begins, and keeps the running CRC-32 of everything written, so
// that an in-memory segment can later be persisted by extending the
// checksum over the footer alone.

#include <cstdint>
#include <span>

#include "segment/segment.h"
#include "util/byte_sink.h"
#include "util/error.h"

namespace nimbo::plinth::v15 {

// Not safe for concurrent use. The sink and the reporter are borrowed and
// must outlive the writer; the reporter may be null.
class CountHashWriter final : public ByteSink {
 public:
  explicit CountHashWriter(ByteSink* sink, segment::StatsReporter* reporter = nullptr)
      : sink_(sink), reporter_(reporter) {}

  // A writer that only counts: for sinks that keep every byte (a segment
  // built in memory), or that pass them through a checksumming writer
  // after a buffer, extending the CRC over large runs at once is much
  // cheaper than over each small write.
  static CountHashWriter CountOnly(ByteSink* sink, segment::StatsReporter* reporter = nullptr) {
    CountHashWriter w(sink, reporter);
    w.checksum_ = false;
    return w;
  }

  // Passes the bytes on; the count and CRC cover what the sink took, even on
  // a short write.
  Result<size_t> Write(std::span<const uint8_t> bytes) override;
  Status Flush() override { return sink_->Flush(); }

  // Writes all of `bytes`; a short write is an error.
  Status WriteAll(std::span<const uint8_t> bytes);
  Status WriteUvarint(uint64_t v);
  Status WriteU64(uint64_t v);
  Status WriteU32(uint32_t v);

  // Bytes written so far.
  uint64_t Count() const { return count_; }
  // CRC-32 (zlib's) of the bytes written so far; 0 before any.
  // REQUIRES: not CountOnly.
  uint32_t Crc() const {
    NIMBO_CHECK(checksum_);
    return crc_;
  }

 private:
  ByteSink* sink_;
  segment::StatsReporter* reporter_;
  uint64_t count_ = 0;
  uint32_t crc_ = 0;
  bool checksum_ = true;
};

}  // namespace nimbo::plinth::v15
