/*
 * Holds the buffered sink's slow paths. Write and AppendSlow drain the buffer into the underlying
 * sink when the new bytes would overflow it. Flush drains first, then flushes the underlying sink.
 */
#include "util/byte_sink.h"

#include <cstring>

#include <fmt/core.h>

namespace nimbo {

BufferedSink::BufferedSink(ByteSink* under, size_t capacity)
    : under_(under), buffer_(new uint8_t[capacity]), capacity_(capacity) {}

Result<size_t> BufferedSink::Write(std::span<const uint8_t> bytes) {
  if (used_ + bytes.size() > capacity_) {
    NIMBO_RETURN_IF_ERROR(Drain());
    // After the drain, a write at least as large as the whole buffer bypasses it. With capacity
    // 4096, a 5000-byte write goes straight through, and its count, short or not, is returned as
    // is.
    if (bytes.size() >= capacity_) return under_->Write(bytes);
  }
  std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
  return bytes.size();
}

Status BufferedSink::AppendSlow(std::span<const uint8_t> bytes) {
  NIMBO_ASSIGN_OR_RETURN(auto n, Write(bytes));
  // The bypass path can return a short count from the underlying sink, so Append turns that count
  // into an error.
  if (n != bytes.size()) return Fail(fmt::format("short write {}/{}", n, bytes.size()));
  return {};
}

Status BufferedSink::Drain() {
  if (used_ == 0) return {};
  NIMBO_ASSIGN_OR_RETURN(auto n, under_->Write({buffer_.get(), used_}));
  // used_ is reset only after a full write, so a failed or short drain leaves the bytes buffered.
  if (n != used_) return Fail(fmt::format("short write {}/{}", n, used_));
  used_ = 0;
  return {};
}

Status BufferedSink::Flush() {
  NIMBO_RETURN_IF_ERROR(Drain());
  return under_->Flush();
}

}  // namespace nimbo
