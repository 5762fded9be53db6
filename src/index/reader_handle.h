#pragma once
// Ownership of an open reader. The handle closes the reader exactly once:
// when Close() is called, or else when the handle goes out of scope.
// Close() answers the reader's close error, for a caller that can act on it
// (a request that otherwise succeeded fails with it); the destructor has no
// one to tell and drops it. Readers offer Close() to their handles alone,
// so no path can forget to close one, or close one twice.
//
// A handle belongs to one task at a time, like the reader it holds.

#include <memory>
#include <utility>

#include "util/error.h"

namespace nimbo::index {

template <typename Reader>
class ReaderHandle {
 public:
  ReaderHandle() = default;
  explicit ReaderHandle(std::unique_ptr<Reader> reader) : reader_(std::move(reader)) {}
  ReaderHandle(ReaderHandle&&) noexcept = default;
  ReaderHandle& operator=(ReaderHandle&& other) noexcept {
    if (this != &other) {
      (void)Close();
      reader_ = std::move(other.reader_);
    }
    return *this;
  }
  ~ReaderHandle() { (void)Close(); }

  Reader& operator*() const { return *reader_; }
  Reader* operator->() const { return reader_.get(); }
  Reader* get() const { return reader_.get(); }
  explicit operator bool() const { return reader_ != nullptr; }

  // Closes the reader now and empties the handle. An empty handle answers
  // success.
  Status Close() {
    if (!reader_) return {};
    const std::unique_ptr<Reader> reader = std::move(reader_);
    return reader->Close();
  }

 private:
  std::unique_ptr<Reader> reader_;
};

}  // namespace nimbo::index
