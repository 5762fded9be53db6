#pragma once
// A byte sink over a file this object owns, for writing segment files
// (persisted and merged segments). Writes go straight to the descriptor:
// put a BufferedSink in front for small writes.
//
// Move-only; the destructor closes a file still open, ignoring errors, so
// callers that care call Close. Not safe for concurrent use.

#include <cstdint>
#include <span>
#include <string>

#include "util/byte_sink.h"
#include "util/error.h"

namespace nimbo::plinth::v15 {

class FileWriter final : public ByteSink {
 public:
  // Creates `path` or truncates an existing file, read-write with `mode`
  // (before the creation mask). Fails with "open <path>: <reason>".
  static Result<FileWriter> Create(const std::string& path, unsigned mode);

  FileWriter(FileWriter&& other) noexcept;
  FileWriter& operator=(FileWriter&& other) noexcept;
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;
  ~FileWriter() override;

  const std::string& path() const { return path_; }

  Result<size_t> Write(std::span<const uint8_t> bytes) override;
  // Flushes the file's data to stable storage (fdatasync).
  Status Sync();
  Status Close();

 private:
  FileWriter(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
  Error IoFailure(const char* op, int errnum) const;

  std::string path_;
  int fd_ = -1;
};

}  // namespace nimbo::plinth::v15
