/*
 * Wraps section bytes held in memory as a segment and writes them out with a footer. The segment
 * keeps the CRC of its sections alone, so Persist and AppendTo can continue it over a fresh
 * footer. Load checks a whole file's checksum in two steps to get that data CRC, then copies the
 * sections into a buffer it owns.
 */
#include "plinth/v15/memory_segment.h"

#include <fmt/core.h>

#include <utility>

#include "plinth/v15/crc32.h"
#include "plinth/v15/fields_section.h"
#include "plinth/v15/segment_file.h"

namespace nimbo::plinth::v15 {

Result<std::shared_ptr<MemorySegment>> MemorySegment::InitSegmentBase(std::vector<uint8_t> mem, uint32_t mem_crc,
                                                                      const SegmentLayout& layout,
                                                                      std::vector<std::string> fields_inv,
                                                                      std::vector<uint64_t> dict_locs) {
  // Built with new because the constructor is private. If the doc-value readers fail to load, the
  // segment is dropped and the error is returned.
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

void MemorySegment::AppendTo(std::string& out) const {
  // The footer's version defaults to 15, and its CRC continues crc_, so the output's CRC covers
  // the buffer and the footer's first 40 bytes.
  const auto footer = EncodeFooter(Footer{layout()}, crc_);
  out.append(reinterpret_cast<const char*>(buffer_.data()), buffer_.size());
  out.append(reinterpret_cast<const char*>(footer.data()), footer.size());
}

Result<std::shared_ptr<MemorySegment>> MemorySegment::Load(std::span<const uint8_t> file) {
  NIMBO_ASSIGN_OR_RETURN(const Footer footer, ReadFooter(file));
  const std::span<const uint8_t> data = file.first(file.size() - kFooterSize);
  // The data CRC is kept apart for the segment, then continued over the footer's first 40 bytes to
  // compare with the stored CRC.
  const uint32_t data_crc = ExtendCrc32(0, data);
  const uint32_t computed = ExtendCrc32(data_crc, file.subspan(data.size(), kFooterSize - 4));
  if (computed != footer.crc) {
    return Fail(fmt::format("segment checksum mismatch: footer has {:08x}, data gives {:08x}", footer.crc, computed));
  }
  std::vector<std::string> names;
  std::vector<uint64_t> dict_locs;
  NIMBO_RETURN_IF_ERROR(LoadFields(data, footer.layout.fieldsIndexOffset, &names, &dict_locs));
  return InitSegmentBase(std::vector<uint8_t>(data.begin(), data.end()), data_crc, footer.layout, std::move(names),
                         std::move(dict_locs));
}

}  // namespace nimbo::plinth::v15
