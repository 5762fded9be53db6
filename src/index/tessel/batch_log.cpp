#include "index/tessel/batch_log.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>

#include <fmt/format.h>

#include "plinth/v15/crc32.h"
#include "util/file_io.h"
#include "util/log.h"

namespace nimbo::tessel {
namespace {

constexpr std::string_view kMagic = "nmbbtlg1";
constexpr std::string_view kExtension = ".log";
constexpr size_t kRecordHeaderSize = 16;  // length u32, epoch u64, crc u32

std::string fileName(uint64_t sequence) { return fmt::format("{:012x}{}", sequence, kExtension); }

// The sequence of a log file's name, or nothing for other names.
std::optional<uint64_t> sequenceOf(std::string_view name) {
  if (name.size() != 12 + kExtension.size() || !name.ends_with(kExtension)) return std::nullopt;
  uint64_t sequence = 0;
  for (const char c : name.substr(0, 12)) {
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0) return std::nullopt;
    sequence = sequence * 16 + static_cast<uint64_t>(digit);
  }
  return sequence;
}

void putLe(std::string& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

uint64_t getLe(std::string_view in, int bytes) {
  uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= uint64_t{static_cast<uint8_t>(in[i])} << (8 * i);
  return value;
}

uint32_t crcOf(std::string_view epoch, std::string_view payload) {
  const auto bytes = [](std::string_view s) { return std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size()); };
  return plinth::v15::ExtendCrc32(plinth::v15::ExtendCrc32(0, bytes(epoch)), bytes(payload));
}

std::string encodeHeader(std::string_view segmentType, uint32_t segmentVersion) {
  std::string header(kMagic);
  header.push_back(static_cast<char>(segmentType.size()));
  header.append(segmentType);
  putLe(header, segmentVersion, 4);
  return header;
}

Error sysError(std::string_view op, const std::string& path) {
  return Error(fmt::format("{} {}: {}", op, path, std::strerror(errno)));
}

// Writes all of `parts` at the end of `fd`.
bool writeAll(int fd, std::array<iovec, 2> parts) {
  size_t first = 0;
  while (first < parts.size()) {
    const ssize_t n = ::writev(fd, &parts[first], static_cast<int>(parts.size() - first));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    auto left = static_cast<size_t>(n);
    while (first < parts.size() && left >= parts[first].iov_len) left -= parts[first++].iov_len;
    if (first < parts.size()) {
      parts[first].iov_base = static_cast<char*>(parts[first].iov_base) + left;
      parts[first].iov_len -= left;
    }
  }
  return true;
}

// Parses one file's bytes. `newest` tolerates a torn last record.
Result<BatchLog::Contents::File> parseFile(const std::string& path, uint64_t sequence, std::string_view bytes,
                                           bool newest) {
  BatchLog::Contents::File file;
  file.sequence = sequence;
  file.fileBytes = bytes.size();
  const size_t typeAt = kMagic.size() + 1;
  const bool headed = bytes.size() >= typeAt && bytes.substr(0, kMagic.size()) == kMagic &&
                      bytes.size() >= typeAt + static_cast<uint8_t>(bytes[kMagic.size()]) + 4;
  if (!headed) {
    // The newest file may have been cut short while it was being created:
    // shorter than a header, or a header whose bytes never reached the disk.
    const bool unwritten = bytes.size() < typeAt + 4 || bytes.find_first_not_of('\0') == std::string_view::npos;
    if (newest && unwritten) return file;
    return Fail(fmt::format("batch log {}: not a batch log file", path));
  }
  const size_t typeSize = static_cast<uint8_t>(bytes[kMagic.size()]);
  file.segmentType = std::string(bytes.substr(typeAt, typeSize));
  file.segmentVersion = static_cast<uint32_t>(getLe(bytes.substr(typeAt + typeSize), 4));
  size_t at = typeAt + typeSize + 4;
  file.validBytes = at;
  while (at < bytes.size()) {
    const std::string_view rest = bytes.substr(at);
    const uint64_t length = rest.size() >= kRecordHeaderSize ? getLe(rest, 4) : 0;
    const bool whole = rest.size() >= kRecordHeaderSize && rest.size() - kRecordHeaderSize >= length;
    if (!whole || crcOf(rest.substr(4, 8), rest.substr(kRecordHeaderSize, length)) != getLe(rest.substr(12), 4)) {
      // A crash tears the last append only: a record that reaches the end of
      // the newest file. One with more bytes after it is damage.
      const bool torn = !whole || rest.size() - kRecordHeaderSize == length;
      if (newest && torn) break;
      return Fail(fmt::format("batch log {}: damaged record at offset {}", path, at));
    }
    file.records.push_back({getLe(rest.substr(4), 8), std::string(rest.substr(kRecordHeaderSize, length))});
    at += kRecordHeaderSize + length;
    file.validBytes = at;
  }
  return file;
}

}  // namespace

struct BatchLog::File {
  File(uint64_t sequence, std::string path, int fd, uint64_t size)
      : sequence(sequence), path(std::move(path)), fd(fd), size(size) {}
  ~File() {
    if (fd >= 0) ::close(fd);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  const uint64_t sequence;
  const std::string path;
  const int fd;  // -1 for files only kept until covered
  uint64_t size;
  // The epoch of the last record; the file can go once a persisted
  // snapshot is at least this new.
  uint64_t lastEpoch = 0;
};

Result<BatchLog::Contents> BatchLog::Read(const std::string& dir) {
  std::vector<std::pair<uint64_t, std::string>> names;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return Fail(sysError("opendir", dir));
  while (dirent* e = ::readdir(d)) {
    if (const auto sequence = sequenceOf(e->d_name)) names.emplace_back(*sequence, e->d_name);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());

  Contents contents;
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string path = dir + "/" + names[i].second;
    auto bytes = ReadFile(path);
    if (!bytes) return Fail(fmt::format("batch log {}: {}", path, bytes.error().message));
    NIMBO_ASSIGN_OR_RETURN(auto file, parseFile(path, names[i].first, *bytes, i + 1 == names.size()));
    for (const auto& record : file.records) contents.maxEpoch = std::max(contents.maxEpoch, record.epoch);
    contents.files.push_back(std::move(file));
  }
  return contents;
}

Result<std::unique_ptr<BatchLog>> BatchLog::Open(const std::string& dir, const Contents& contents, uint64_t coveredAt,
                                                 std::string_view segmentType, uint32_t segmentVersion) {
  std::unique_ptr<BatchLog> log(new BatchLog(dir, encodeHeader(segmentType, segmentVersion)));
  for (const auto& existing : contents.files) {
    const std::string path = dir + "/" + fileName(existing.sequence);
    if (existing.records.empty()) {
      // Nothing to keep; a headless file would read as damage once another
      // file follows it.
      if (::unlink(path.c_str()) != 0 && errno != ENOENT) return Fail(sysError("unlink", path));
      continue;
    }
    if (existing.validBytes < existing.fileBytes) {
      // The torn append of a crash: cut off, so that the file ends where
      // its records do once another file follows it.
      if (::truncate(path.c_str(), static_cast<off_t>(existing.validBytes)) != 0) {
        return Fail(sysError("truncate", path));
      }
      const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
      const bool synced = fd >= 0 && ::fdatasync(fd) == 0;
      if (fd >= 0) ::close(fd);
      if (!synced) return Fail(sysError("sync", path));
    }
    auto file = std::make_shared<File>(existing.sequence, path, -1, existing.validBytes);
    file->lastEpoch = coveredAt;
    log->files_.push_back(std::move(file));
  }
  const uint64_t next = contents.files.empty() ? 1 : contents.files.back().sequence + 1;
  NIMBO_ASSIGN_OR_RETURN(auto current, log->create(next));
  log->written_ = log->synced_ = Position{next, current->size};
  log->files_.push_back(std::move(current));
  return log;
}

BatchLog::BatchLog(std::string dir, std::string header) : dir_(std::move(dir)), header_(std::move(header)) {}

BatchLog::~BatchLog() = default;

Result<std::shared_ptr<BatchLog::File>> BatchLog::create(uint64_t sequence) const {
  const std::string path = dir_ + "/" + fileName(sequence);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return Fail(sysError("create", path));
  auto file = std::make_shared<File>(sequence, path, fd, header_.size());
  std::string header = header_;
  if (!writeAll(fd, {iovec{header.data(), header.size()}, iovec{nullptr, 0}}) || ::fdatasync(fd) != 0) {
    const Error error = sysError("write", path);
    ::unlink(path.c_str());
    return Fail(error);
  }
  // The name must be on disk before any record in the file is
  // acknowledged.
  if (auto synced = SyncDir(dir_); !synced) return Fail(synced.error().message);
  return file;
}

Result<BatchLog::Position> BatchLog::Append(uint64_t epoch, std::string_view payload) {
  std::string header;
  header.reserve(kRecordHeaderSize);
  putLe(header, payload.size(), 4);
  putLe(header, epoch, 8);
  putLe(header, crcOf(std::string_view(header).substr(4, 8), payload), 4);

  std::lock_guard lock(mu_);
  if (broken_) return Fail("batch log unusable after an earlier failure");
  File& file = *files_.back();
  if (!writeAll(file.fd, {iovec{header.data(), header.size()},
                          iovec{const_cast<char*>(payload.data()), payload.size()}})) {
    const Error error = sysError("write", file.path);
    // A partial record would end the file's records at replay, hiding the
    // ones appended after it.
    if (::ftruncate(file.fd, static_cast<off_t>(file.size)) != 0) broken_ = true;
    return Fail(error);
  }
  file.size += header.size() + payload.size();
  file.lastEpoch = epoch;
  written_ = Position{file.sequence, file.size};
  return written_;
}

Status BatchLog::Sync(Position position) {
  std::unique_lock lock(mu_);
  while (synced_ < position) {
    if (!syncFailure_.empty()) return Fail(syncFailure_);
    if (syncing_) {
      syncedCv_.wait(lock);
      continue;
    }
    syncing_ = true;
    const Position target = written_;
    const std::shared_ptr<File> file = files_.back();
    lock.unlock();
    const bool synced = ::fdatasync(file->fd) == 0;
    const Error error = synced ? Error("") : sysError("sync", file->path);
    lock.lock();
    syncing_ = false;
    if (synced) {
      synced_ = std::max(synced_, target);
    } else {
      // What the failed sync covered is unknown now: no later record may
      // be acknowledged on top of it.
      syncFailure_ = error.message();
      broken_ = true;
    }
    syncedCv_.notify_all();
  }
  return {};
}

Status BatchLog::Rotate() {
  uint64_t next = 0;
  {
    std::lock_guard lock(mu_);
    if (broken_ || files_.back()->size == header_.size()) return {};
    next = files_.back()->sequence + 1;
  }
  // Only this task rotates, so `next` is still free once created.
  NIMBO_ASSIGN_OR_RETURN(auto created, create(next));
  std::lock_guard lock(mu_);
  File& old = *files_.back();
  // Records later in the sequence are acknowledged only once those before
  // them are on disk: the old file is synced before anything goes to the
  // new one.
  if (::fdatasync(old.fd) != 0) {
    broken_ = true;
    syncFailure_ = sysError("sync", old.path).message();
    syncedCv_.notify_all();
    return Fail(syncFailure_);
  }
  synced_ = std::max(synced_, Position{old.sequence, old.size});
  written_ = Position{created->sequence, created->size};
  synced_ = std::max(synced_, written_);
  files_.push_back(std::move(created));
  syncedCv_.notify_all();
  return {};
}

void BatchLog::RemoveCovered(uint64_t epoch) {
  std::vector<std::shared_ptr<File>> covered;
  {
    std::lock_guard lock(mu_);
    auto keep = files_.begin();
    for (auto it = files_.begin(); it != files_.end(); ++it) {
      if (it + 1 != files_.end() && (*it)->lastEpoch <= epoch) {
        covered.push_back(std::move(*it));
      } else {
        *keep++ = std::move(*it);
      }
    }
    files_.erase(keep, files_.end());
  }
  // A removed file that comes back after a crash only holds records the
  // persisted snapshot has, which replay skips: no directory sync needed.
  for (const auto& file : covered) {
    if (::unlink(file->path.c_str()) != 0 && errno != ENOENT) {
      Logf("got err removing file: {}, err: {}", file->path, std::strerror(errno));
    }
  }
}

size_t BatchLog::Files() const {
  std::lock_guard lock(mu_);
  return files_.size();
}

}  // namespace nimbo::tessel
