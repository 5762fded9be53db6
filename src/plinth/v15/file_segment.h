#pragma once
// A version-15 segment read from a file: the whole file mapped read-only,
// its sections read in place, the footer's values kept.
//
// The mapping and the descriptor live as long as the segment object, that
// is until its last shared_ptr goes (see segment/segment.h).

#include <cstdint>
#include <memory>
#include <string>

#include "plinth/v15/segment_base.h"
#include "segment/segment.h"
#include "util/error.h"

namespace nimbo::plinth::v15 {

class FileSegment final : public SegmentBase, public segment::PersistedSegment {
 public:
  // Opens and maps `path`, reads the footer (version 15 only), the field
  // records and the doc-value index. The CRC is kept, not checked.
  static Result<std::shared_ptr<FileSegment>> Open(const std::string& path);

  ~FileSegment() override;

  const std::string& Path() const override { return path_; }

  // The whole mapped file, footer included.
  std::span<const uint8_t> Data() const { return mapping_.bytes(); }
  uint32_t CRC() const { return crc_; }
  uint32_t Version() const { return kVersion; }
  // Dictionary location of `field`; fails with "no such field '%s'".
  Result<uint64_t> DictAddr(std::string_view field) const;
  // Stops the pages of the file that this process has read from counting
  // as its resident memory. They stay in the page cache, and a later read
  // maps them back in, so readers using the segment meanwhile are not
  // disturbed. For a reader that has finished with most of what it read.
  void ReleaseResidentPages() const { mapping_.ReleaseResidentPages(); }

 private:
  // An open descriptor and its read-only mapping of the whole file,
  // released together. Unmapping what this process mapped and closing a
  // read-only descriptor lose nothing when they fail, so neither reports.
  class MappedFile {
   public:
    MappedFile() = default;
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&&) = delete;
    ~MappedFile();

    // Opens `path` read-only and maps all of it; a file too short to hold
    // a footer is refused.
    static Result<MappedFile> Map(const std::string& path);
    std::span<const uint8_t> bytes() const { return {static_cast<const uint8_t*>(addr_), len_}; }
    void ReleaseResidentPages() const;

   private:
    int fd_ = -1;
    void* addr_ = nullptr;
    size_t len_ = 0;
  };

  FileSegment(std::string path, MappedFile mapping, const Footer& footer, std::vector<std::string> fields_inv,
              std::vector<uint64_t> dict_locs);

  std::string path_;
  MappedFile mapping_;
  uint32_t crc_;
};

}  // namespace nimbo::plinth::v15
