#pragma once
// Byte sinks for the FST builder. The builder writes strictly sequentially
// and never seeks, so an FST can stream straight into a file.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "util/error.h"

namespace nimbo::weft {

class Writer {
 public:
  virtual ~Writer() = default;
  // Writes bytes and returns how many were taken; fewer than given without
  // an error is a short write.
  virtual Result<size_t> Write(std::span<const uint8_t> bytes) = 0;
  virtual Status Flush() { return {}; }
};

// Appends to a vector the caller owns and keeps alive while writing.
class VectorWriter final : public Writer {
 public:
  explicit VectorWriter(std::vector<uint8_t>* out) : out_(out) {}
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
class BufferedWriter final : public Writer {
 public:
  BufferedWriter(Writer* under, size_t capacity);

  size_t capacity() const { return buffer_.size(); }

  Result<size_t> Write(std::span<const uint8_t> bytes) override;
  Status Flush() override;

 private:
  Status Drain();

  Writer* under_;
  std::vector<uint8_t> buffer_;
  size_t used_ = 0;
};

}  // namespace nimbo::weft
