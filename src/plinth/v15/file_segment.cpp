/*
 * Opens a version-15 segment file by mapping it whole and read-only, checking its footer and
 * loading its field records before a FileSegment takes the mapping. MappedFile pairs the
 * descriptor with the mapping, and its destructor releases both, so each early return in Map or
 * Open closes whatever was opened. Open then loads the doc-value readers and adjusts the reported
 * size. The footer's CRC is kept, not checked.
 */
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

}  // namespace

// The source is left at -1 and null, so its destructor releases nothing and only one object frees
// the mapping.
FileSegment::MappedFile::MappedFile(MappedFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      addr_(std::exchange(other.addr_, nullptr)),
      len_(std::exchange(other.len_, 0)) {}

FileSegment::MappedFile::~MappedFile() {
  if (addr_ != nullptr) ::munmap(addr_, len_);
  if (fd_ >= 0) ::close(fd_);
}

// Dropping the pages of a read-only shared mapping loses nothing: they are
// read again from the file when next touched. Advice that fails leaves the
// pages where they were.
void FileSegment::MappedFile::ReleaseResidentPages() const {
  if (addr_ != nullptr) (void)::madvise(addr_, len_, MADV_DONTNEED);
}

Result<FileSegment::MappedFile> FileSegment::MappedFile::Map(const std::string& path) {
  MappedFile m;
  m.fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (m.fd_ < 0) return Fail(SysError("open", path, errno));
  struct stat st {};
  if (::fstat(m.fd_, &st) != 0) return Fail(SysError("stat", path, errno));
  const auto len = static_cast<uint64_t>(st.st_size);
  // Refusing files shorter than the footer also keeps mmap from getting a zero-length request, and
  // it lets Open take kFooterSize off the length without wrapping.
  if (len < kFooterSize) {
    return Fail(fmt::format("segment file {} is {} bytes, shorter than its {}-byte footer", path, len, kFooterSize));
  }
  void* addr = ::mmap(nullptr, len, PROT_READ, MAP_SHARED, m.fd_, 0);
  if (addr == MAP_FAILED) return Fail(SysError("mmap", path, errno));
  m.addr_ = addr;
  m.len_ = len;
  return m;
}

Result<std::shared_ptr<FileSegment>> FileSegment::Open(const std::string& path) {
  NIMBO_ASSIGN_OR_RETURN(auto mapped, MappedFile::Map(path));
  const std::span<const uint8_t> data = mapped.bytes();
  auto footer = ReadFooter(data);
  if (!footer) {
    // An unsupported-version error keeps its code and message so the caller can tell it apart;
    // other footer errors gain the path.
    if (footer.error().HasCode(kCodeUnsupportedVersion)) return Fail(std::move(footer).error());
    return Fail(fmt::format("segment file {}: {}", path, footer.error().message()));
  }
  std::vector<std::string> names;
  std::vector<uint64_t> dict_locs;
  if (auto s = LoadFields(data.first(data.size() - kFooterSize), footer->layout.fieldsIndexOffset, &names,
                          &dict_locs);
      !s) {
    return Fail(fmt::format("segment file {}: {}", path, s.error().message()));
  }
  // Built with new because the constructor is private.
  std::shared_ptr<FileSegment> seg(
      new FileSegment(path, std::move(mapped), *footer, std::move(names), std::move(dict_locs)));
  // From here the segment owns the mapping: dropping it unmaps.
  if (auto s = seg->LoadDocValueReaders(); !s) {
    return Fail(fmt::format("segment file {}: {}", path, s.error().message()));
  }
  seg->ComputeSize();
  // Adds the path's length and takes off the section bytes. The min keeps the unsigned result from
  // wrapping, so a size of 100 less 300 section bytes gives 0.
  seg->size_ += path.size();
  seg->size_ -= std::min<uint64_t>(seg->size_, data.size() - kFooterSize);
  return seg;
}

// The base views the mapping before it moves into `mapping_`; moving it
// keeps the address.
FileSegment::FileSegment(std::string path, MappedFile mapping, const Footer& footer,
                         std::vector<std::string> fields_inv, std::vector<uint64_t> dict_locs)
    : SegmentBase(mapping.bytes().first(mapping.bytes().size() - kFooterSize), footer.layout, std::move(fields_inv),
                  std::move(dict_locs)),
      path_(std::move(path)),
      mapping_(std::move(mapping)),
      crc_(footer.crc) {}

// Dictionaries opened on the mapping go before it does.
FileSegment::~FileSegment() { DropFieldFsts(); }

Result<uint64_t> FileSegment::DictAddr(std::string_view field) const {
  // Zero means there is no such field; otherwise the value is the field number plus one, so 3
  // names field 2.
  const uint64_t plus_one = FieldNumberPlusOne(field);
  if (plus_one == 0) return Fail(fmt::format("no such field '{}'", field));
  return DictLocation(plus_one - 1);
}

}  // namespace nimbo::plinth::v15
