#pragma once
// A version-15 segment read from a file: the whole file mapped read-only,
// its sections read in place, the footer's values kept.
//
// The mapping lives until the last reference is dropped (DecRef/Close);
// reads after that are a programming error. Reference counting is safe
// for concurrent use.

#include <cstdint>
#include <memory>
#include <mutex>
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

  void AddRef() override;
  Status DecRef() override;
  Status Close() override { return DecRef(); }
  Status Persist(const std::string& path) const override;
  const std::string& Path() const override { return path_; }

  // The whole mapped file, footer included.
  std::span<const uint8_t> Data() const { return data_; }
  uint32_t CRC() const { return crc_; }
  uint32_t Version() const { return kVersion; }
  // Dictionary location of `field`; fails with "no such field '%s'".
  Result<uint64_t> DictAddr(std::string_view field) const;

 private:
  FileSegment(std::string path, int fd, std::span<const uint8_t> data, const Footer& footer,
              std::vector<std::string> fields_inv, std::vector<uint64_t> dict_locs);
  Status Release();

  std::string path_;
  int fd_;
  std::span<const uint8_t> data_;
  uint32_t crc_;
  std::mutex m_;
  uint64_t refs_ = 1;
};

}  // namespace nimbo::plinth::v15
