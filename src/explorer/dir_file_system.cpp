// The file system over a directory on disk, chosen by the operator to
// replace the embedded assets while the interface is being worked on.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "explorer/file_system.h"
#include "explorer/url_path.h"

namespace nimbo::explorer {
namespace {

// Errors name the requested path, not the operator's directory.
std::unexpected<Error> osError(std::string_view op, std::string_view name, int err) {
  if (err == ENOENT || err == ENOTDIR) return Fail(FileDoesNotExist());
  return Fail(fmt::format("{} {}: {}", op, name, std::strerror(err)));
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

Result<std::string> readAll(int fd, std::string_view name) {
  std::string content;
  char buffer[64 * 1024];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return osError("read", name, errno);
    }
    if (n == 0) return content;
    content.append(buffer, static_cast<size_t>(n));
  }
}

Result<std::vector<DirEntry>> readDir(int fd, std::string_view name) {
  // fdopendir takes over the descriptor; give it its own.
  int dirFd = ::dup(fd);
  if (dirFd < 0) return osError("readdirent", name, errno);
  DIR* dir = ::fdopendir(dirFd);
  if (dir == nullptr) {
    int err = errno;
    ::close(dirFd);
    return osError("readdirent", name, err);
  }
  std::vector<DirEntry> entries;
  errno = 0;
  while (const dirent* ent = ::readdir(dir)) {
    std::string_view child = ent->d_name;
    if (child == "." || child == "..") continue;
    // stat, not the entry's own type, so that a link to a directory lists
    // as a directory.
    struct stat st;
    const bool isDir = ::fstatat(fd, ent->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
    entries.push_back(DirEntry{std::string(child), isDir});
    errno = 0;
  }
  int err = errno;
  ::closedir(dir);
  if (err != 0) return osError("readdirent", name, err);
  return entries;
}

class DirFileSystem final : public FileSystem {
 public:
  explicit DirFileSystem(std::string dir) : dir_(dir.empty() ? "." : std::move(dir)) {}

  Result<OpenedFile> Open(std::string_view name) const override {
    // Cleaning a rooted path removes every "..", so the joined path stays
    // inside the directory.
    const std::string clean = CleanPath(fmt::format("/{}", name));
    if (clean.find('\0') != std::string::npos) return Fail(fmt::format("open {}: invalid argument", clean));
    const std::string path = dir_ + clean;

    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return osError("open", clean, errno);
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) return osError("stat", clean, errno);

    OpenedFile file;
    file.name = std::string(BaseName(clean));
    file.isDir = S_ISDIR(st.st_mode);
    file.modTime = std::chrono::sys_seconds(std::chrono::seconds(st.st_mtim.tv_sec));
    if (file.isDir) {
      NIMBO_ASSIGN_OR_RETURN(auto entries, readDir(fd.get(), clean));
      file.entries = std::move(entries);
    } else {
      NIMBO_ASSIGN_OR_RETURN(auto content, readAll(fd.get(), clean));
      file.content = std::move(content);
    }
    return file;
  }

 private:
  const std::string dir_;
};

}  // namespace

std::unique_ptr<FileSystem> NewDirFileSystem(std::string dir) {
  return std::make_unique<DirFileSystem>(std::move(dir));
}

}  // namespace nimbo::explorer
