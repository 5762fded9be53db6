/*
 * Writes segment files through a descriptor owned by one FileWriter: Create opens it, and Write,
 * Sync and Close use it. A move leaves the source at -1, so only one object ever closes the
 * descriptor.
 */
#include "plinth/v15/file_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fmt/core.h>

namespace nimbo::plinth::v15 {

Error FileWriter::IoFailure(const char* op, int errnum) const {
  return Error(fmt::format("{} {}: {}", op, path_, std::strerror(errnum)));
}

Result<FileWriter> FileWriter::Create(const std::string& path, unsigned mode) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return Fail(fmt::format("open {}: {}", path, std::strerror(errno)));
  return FileWriter(path, fd);
}

FileWriter::FileWriter(FileWriter&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)) {}

FileWriter& FileWriter::operator=(FileWriter&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    path_ = std::move(other.path_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

FileWriter::~FileWriter() {
  if (fd_ >= 0) ::close(fd_);
}

Result<size_t> FileWriter::Write(std::span<const uint8_t> bytes) {
  NIMBO_CHECK(fd_ >= 0);
  size_t done = 0;
  // write may take fewer bytes than asked or be interrupted. The loop carries on until every byte
  // is written, so a success always returns bytes.size().
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(IoFailure("write", errno));
    }
    done += static_cast<size_t>(n);
  }
  return done;
}

Status FileWriter::Sync() {
  NIMBO_CHECK(fd_ >= 0);
  if (::fdatasync(fd_) != 0) return Fail(IoFailure("sync", errno));
  return {};
}

Status FileWriter::Close() {
  if (fd_ < 0) return {};
  // The descriptor is cleared before close, so neither the destructor nor a second Close tries a
  // failed close again.
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0) return Fail(IoFailure("close", errno));
  return {};
}

}  // namespace nimbo::plinth::v15
