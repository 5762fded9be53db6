#include "plinth/v15/file_segment.h"

#include <fcntl.h>
#include <fmt/core.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "plinth/v15/fields_section.h"

namespace nimbo::plinth::v15 {

namespace {

Error SysError(const std::string& op, const std::string& path, int errnum) {
  return Error(fmt::format("{} {}: {}", op, path, std::strerror(errnum)));
}

// Owns an open descriptor and its mapping until they are handed over.
struct Mapping {
  int fd = -1;
  void* addr = nullptr;
  size_t len = 0;
  ~Mapping() {
    if (addr != nullptr) ::munmap(addr, len);
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

Result<std::shared_ptr<FileSegment>> FileSegment::Open(const std::string& path) {
  Mapping m;
  m.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (m.fd < 0) return Fail(SysError("open", path, errno));
  struct stat st {};
  if (::fstat(m.fd, &st) != 0) return Fail(SysError("stat", path, errno));
  const auto len = static_cast<uint64_t>(st.st_size);
  if (len < kFooterSize) {
    return Fail(fmt::format("segment file {} is {} bytes, shorter than its {}-byte footer", path, len, kFooterSize));
  }
  m.addr = ::mmap(nullptr, len, PROT_READ, MAP_SHARED, m.fd, 0);
  if (m.addr == MAP_FAILED) {
    m.addr = nullptr;
    return Fail(SysError("mmap", path, errno));
  }
  m.len = len;
  const std::span<const uint8_t> data(static_cast<const uint8_t*>(m.addr), len);

  auto footer = ReadFooter(data);
  if (!footer) {
    if (footer.error().HasCode(kCodeUnsupportedVersion)) return Fail(std::move(footer).error());
    return Fail(fmt::format("segment file {}: {}", path, footer.error().message()));
  }
  std::vector<std::string> names;
  std::vector<uint64_t> dict_locs;
  const auto mem = data.first(len - kFooterSize);
  if (auto s = LoadFields(mem, footer->layout.fieldsIndexOffset, &names, &dict_locs); !s) {
    return Fail(fmt::format("segment file {}: {}", path, s.error().message()));
  }
  std::shared_ptr<FileSegment> seg(
      new FileSegment(path, m.fd, data, *footer, std::move(names), std::move(dict_locs)));
  m.fd = -1;
  m.addr = nullptr;
  if (auto s = seg->LoadDocValueReaders(); !s) {
    // The segment owns the mapping now; dropping it unmaps.
    return Fail(fmt::format("segment file {}: {}", path, s.error().message()));
  }
  seg->ComputeSize();
  seg->size_ += path.size();
  seg->size_ -= std::min<uint64_t>(seg->size_, len - kFooterSize);
  return seg;
}

FileSegment::FileSegment(std::string path, int fd, std::span<const uint8_t> data, const Footer& footer,
                         std::vector<std::string> fields_inv, std::vector<uint64_t> dict_locs)
    : SegmentBase({}, data.first(data.size() - kFooterSize), 0, footer.layout, std::move(fields_inv),
                  std::move(dict_locs)),
      path_(std::move(path)),
      fd_(fd),
      data_(data),
      crc_(footer.crc) {}

FileSegment::~FileSegment() { (void)Release(); }

void FileSegment::AddRef() {
  std::lock_guard lock(m_);
  ++refs_;
}

Status FileSegment::DecRef() {
  std::lock_guard lock(m_);
  if (refs_ == 0) return {};
  if (--refs_ > 0) return {};
  return Release();
}

Status FileSegment::Release() {
  if (data_.empty()) return {};
  DropFieldFsts();
  Status status;
  if (::munmap(const_cast<uint8_t*>(data_.data()), data_.size()) != 0) status = Fail(SysError("munmap", path_, errno));
  data_ = {};
  if (::close(fd_) != 0 && status) status = Fail(SysError("close", path_, errno));
  fd_ = -1;
  return status;
}

Status FileSegment::Persist(const std::string& path) const {
  return Fail(fmt::format("segment {} is already persisted; not writing it to {}", path_, path));
}

Result<uint64_t> FileSegment::DictAddr(std::string_view field) const {
  const uint64_t plus_one = FieldNumberPlusOne(field);
  if (plus_one == 0) return Fail(fmt::format("no such field '{}'", field));
  return DictLocation(plus_one - 1);
}

}  // namespace nimbo::plinth::v15
