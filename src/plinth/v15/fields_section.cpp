/*
 * Writes the fields section as one record per field (uvarint dictionary location, uvarint name
 * length, name bytes) and then an index of u64 record offsets, and reads it back. The index runs
 * to the very end of the data, so LoadFields derives the field count from its distance to the end.
 * Each record is reached through its index entry, not by walking the records in order.
 */
#include "plinth/v15/fields_section.h"

#include <fmt/core.h>

#include "plinth/v15/byte_reader.h"

namespace nimbo::plinth::v15 {

Result<uint64_t> WriteFields(CountHashWriter* w, std::span<const std::string> names,
                             std::span<const uint64_t> dict_locs) {
  // Names and dictionary locations are paired by position.
  NIMBO_CHECK(names.size() == dict_locs.size());
  std::vector<uint64_t> record_offsets;
  record_offsets.reserve(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    record_offsets.push_back(w->Count());
    NIMBO_RETURN_IF_ERROR(w->WriteUvarint(dict_locs[i]));
    NIMBO_RETURN_IF_ERROR(w->WriteUvarint(names[i].size()));
    NIMBO_RETURN_IF_ERROR(
        w->WriteAll({reinterpret_cast<const uint8_t*>(names[i].data()), names[i].size()}));
  }
  // The index follows the last record, and this offset is what LoadFields takes as
  // fields_index_offset.
  const uint64_t index_offset = w->Count();
  for (uint64_t offset : record_offsets) NIMBO_RETURN_IF_ERROR(w->WriteU64(offset));
  return index_offset;
}

Status LoadFields(std::span<const uint8_t> data, uint64_t fields_index_offset, std::vector<std::string>* names,
                  std::vector<uint64_t>* dict_locs) {
  names->clear();
  dict_locs->clear();
  // With 1000 bytes of data, an index at 976 gives three fields; an index at 975 fails, as 25
  // bytes is not a multiple of 8.
  if (fields_index_offset > data.size() || (data.size() - fields_index_offset) % 8 != 0) {
    return Fail(fmt::format("fields index at {} does not end the {} bytes of segment data", fields_index_offset,
                            data.size()));
  }
  const uint64_t count = (data.size() - fields_index_offset) / 8;
  names->reserve(count);
  dict_locs->reserve(count);
  // The check above keeps this offset inside the data, so At cannot fail here.
  ByteReader index = *ByteReader::At(data, fields_index_offset);
  // Records of a sound section lie apart, so their names together fit in
  // the data; index entries sharing one long record must not multiply it.
  uint64_t name_bytes = 0;
  for (uint64_t i = 0; i < count; ++i) {
    NIMBO_ASSIGN_OR_RETURN(auto offset, index.U64());
    // Offsets from the index are checked against the data by At and by each read, and every
    // failure names the field it was reading.
    auto r = ByteReader::At(data, offset);
    if (!r) return Fail(fmt::format("field {}: {}", i, r.error().message()));
    auto dict_loc = r->Uvarint();
    if (!dict_loc) return Fail(fmt::format("field {}: {}", i, dict_loc.error().message()));
    auto name_len = r->Uvarint();
    if (!name_len) return Fail(fmt::format("field {}: {}", i, name_len.error().message()));
    auto name = r->Bytes(*name_len);
    if (!name) return Fail(fmt::format("field {}: {}", i, name.error().message()));
    name_bytes += name->size();
    if (name_bytes > data.size()) {
      return Fail(fmt::format("field {}: field names exceed the {} bytes of segment data", i, data.size()));
    }
    names->emplace_back(name->begin(), name->end());
    dict_locs->push_back(*dict_loc);
  }
  return {};
}

}  // namespace nimbo::plinth::v15
