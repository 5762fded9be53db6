#pragma once
// A version-15 segment built in memory: it owns the buffer of its sections
// and that buffer's CRC, and is the one kind of segment that answers
// UnpersistedSegment. Reading is SegmentBase's.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plinth/v15/footer.h"
#include "plinth/v15/segment_base.h"
#include "segment/segment.h"
#include "util/error.h"

namespace nimbo::plinth::v15 {

class MemorySegment final : public SegmentBase, public segment::UnpersistedSegment {
 public:
  // Wraps finished bytes built in memory, with the CRC of all of them.
  static Result<std::shared_ptr<MemorySegment>> InitSegmentBase(std::vector<uint8_t> mem, uint32_t mem_crc,
                                                                const SegmentLayout& layout,
                                                                std::vector<std::string> fields_inv,
                                                                std::vector<uint64_t> dict_locs);

  // segment::UnpersistedSegment: the buffer, then the footer of its layout
  // with the CRC continued over it.
  Status Persist(const std::string& path) const override;
  void AppendTo(std::string& out) const override;

  // A segment from the bytes of a segment file (sections and footer),
  // checked as opening the file would, checksum included.
  static Result<std::shared_ptr<MemorySegment>> Load(std::span<const uint8_t> file);

 private:
  MemorySegment(std::vector<uint8_t> mem, uint32_t mem_crc, const SegmentLayout& layout,
                std::vector<std::string> fields_inv, std::vector<uint64_t> dict_locs);

  std::vector<uint8_t> buffer_;  // what mem() views
  uint32_t crc_;
};

}  // namespace nimbo::plinth::v15
