#pragma once
// Sequential byte sinks. Writers of the file formats (FSTs, segments) only
// append and never seek, so their output can stream straight into a file
// or collect in memory through the same interface.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "util/error.h"

namespace nimbo {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Writes bytes and returns how many were taken; fewer than given without
  // an error is a short write.
  virtual Result<size_t> Write(std::span<const uint8_t> bytes) = 0;
  virtual Status Flush() { return {}; }
};

// Appends to a vector the caller owns and keeps alive while writing.
class VectorSink final : public ByteSink {
 public:
  explicit VectorSink(std::vector<uint8_t>* out) : out_(out) {}
  Result<size_t> Write(std::span<const uint8_t> bytes) override {
    out_->insert(out_->end(), bytes.begin(), bytes.end());
    return bytes.size();
  }

 private:
  std::vector<uint8_t>* out_;
};

// Collects small writes into a fixed buffer in front of a borrowed writer,
// which must outlive it. Flush() passes everything on and flushes the
// underlying writer too.
class BufferedSink final : public ByteSink {
 public:
  BufferedSink(ByteSink* under, size_t capacity);

  size_t capacity() const { return capacity_; }

  Result<size_t> Write(std::span<const uint8_t> bytes) override;
  Status Flush() override;

  // Writes all of `bytes`. Inline and without the virtual call for writers
  // that emit many small records into a sink they know the type of.
  Status Append(std::span<const uint8_t> bytes) {
    if (used_ + bytes.size() <= capacity_) {
      std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
      used_ += bytes.size();
      return {};
    }
    return AppendSlow(bytes);
  }

 private:
  Status Drain();
  Status AppendSlow(std::span<const uint8_t> bytes);

  ByteSink* under_;
  // Left uninitialised: only the bytes written are read, and clearing a
  // large buffer cost more than a small file's whole write.
  std::unique_ptr<uint8_t[]> buffer_;
  size_t capacity_;
  size_t used_ = 0;
};

}  // namespace nimbo
