#include "plinth/v15/memory_segment.h"

#include <utility>

#include "plinth/v15/segment_file.h"

namespace nimbo::plinth::v15 {

Result<std::shared_ptr<MemorySegment>> MemorySegment::InitSegmentBase(std::vector<uint8_t> mem, uint32_t mem_crc,
                                                                      const SegmentLayout& layout,
                                                                      std::vector<std::string> fields_inv,
                                                                      std::vector<uint64_t> dict_locs) {
  std::shared_ptr<MemorySegment> segment(
      new MemorySegment(std::move(mem), mem_crc, layout, std::move(fields_inv), std::move(dict_locs)));
  NIMBO_RETURN_IF_ERROR(segment->LoadDocValueReaders());
  segment->ComputeSize();
  return segment;
}

// The base views the buffer before it moves into `buffer_`: moving a vector
// hands over its storage, so the view stays valid.
MemorySegment::MemorySegment(std::vector<uint8_t> mem, uint32_t mem_crc, const SegmentLayout& layout,
                             std::vector<std::string> fields_inv, std::vector<uint64_t> dict_locs)
    : SegmentBase(mem, layout, std::move(fields_inv), std::move(dict_locs)), buffer_(std::move(mem)), crc_(mem_crc) {}

Status MemorySegment::Persist(const std::string& path) const { return WriteSegmentFile(path, buffer_, crc_, layout()); }

}  // namespace nimbo::plinth::v15
