/*
 * Wraps POSIX file calls so each failure comes back as an IoError whose message names the
 * operation, the path and the errno text. Reads and writes retry after EINTR. WriteNewFile and
 * MakeDirs finish by syncing the parent directory through SyncDir, and parentOf supplies that
 * directory.
 */
#include "util/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace nimbo {
namespace {

IoError ioError(std::string_view op, const std::string& path, int errnum) {
  return IoError{errnum, std::string(op) + " " + path + ": " + std::strerror(errnum)};
}

std::string parentOf(const std::string& path) {
  const std::string parent = std::filesystem::path(path).parent_path().string();
  // A bare name such as "a.txt" has an empty parent path, which open would refuse, so the current
  // directory "." is synced instead.
  return parent.empty() ? "." : parent;
}

}  // namespace

IoResult<std::string> ReadFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(ioError("open", path, errno));
  std::string data;
  char buf[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      // errno is saved before close, which may overwrite it.
      const int err = errno;
      ::close(fd);
      return std::unexpected(ioError("read", path, err));
    }
    // A zero-byte read is end of file, so an empty file yields an empty string.
    if (n == 0) break;
    data.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return data;
}

IoResult<void> WriteNewFile(const std::string& path, std::string_view data, unsigned mode) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return std::unexpected(ioError("open", path, errno));
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      return std::unexpected(ioError("write", path, err));
    }
    // write may accept fewer bytes than asked, so the loop resumes at the first unwritten byte.
    done += static_cast<size_t>(n);
  }
  // The data is flushed before the directory is synced, and any sync failure is reported instead
  // of success.
  if (::fdatasync(fd) != 0) {
    const int err = errno;
    ::close(fd);
    return std::unexpected(ioError("sync", path, err));
  }
  if (::close(fd) != 0) return std::unexpected(ioError("close", path, errno));
  return SyncDir(parentOf(path));
}

IoResult<void> MakeDirs(const std::string& path, unsigned mode) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return {};
    return std::unexpected(ioError("mkdir", path, EEXIST));
  }
  const std::string parent = std::filesystem::path(path).parent_path().string();
  // parent != path stops the recursion at "/", whose parent path is itself. A relative name like
  // "a" has an empty parent and also stops.
  if (!parent.empty() && parent != path) {
    NIMBO_RETURN_IF_ERROR(MakeDirs(parent, mode));
  }
  if (::mkdir(path.c_str(), mode) != 0) {
    const int err = errno;
    // The directory may appear between the stat above and this mkdir. EEXIST is then success when
    // the path is now a directory.
    if (err == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {};
    return std::unexpected(ioError("mkdir", path, err));
  }
  return SyncDir(parentOf(path));
}

IoResult<void> RemoveAll(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
  if (ec) return std::unexpected(IoError{ec.value(), "unlinkat " + path + ": " + ec.message()});
  return {};
}

IoResult<void> SyncDir(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(ioError("open", path, errno));
  const int rc = ::fsync(fd);
  // errno is read right after fsync, before close can change it.
  const int err = errno;
  ::close(fd);
  if (rc != 0) return std::unexpected(ioError("sync", path, err));
  return {};
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace nimbo
