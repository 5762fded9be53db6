#pragma once
// The field records and the field index that close a segment's data. A
// record is uvarint dictionary location, uvarint name length, the name; the
// index is one u64 record offset per field, in field-number order, and runs
// to the end of the data, so the field count is its length divided by 8.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "plinth/v15/count_hash_writer.h"
#include "util/error.h"

namespace nimbo::plinth::v15 {

// Writes one record per field, then the index; returns the index offset
// (the footer's fieldsIndexOffset). REQUIRES: equal lengths.
Result<uint64_t> WriteFields(CountHashWriter* w, std::span<const std::string> names,
                             std::span<const uint64_t> dict_locs);

// Reads every field of `data` (the segment bytes without footer) whose
// index starts at `fields_index_offset`, replacing the contents of both
// lists. Fails on an index or record that does not lie inside `data`, and
// on names that together take more bytes than `data` holds.
Status LoadFields(std::span<const uint8_t> data, uint64_t fields_index_offset, std::vector<std::string>* names,
                  std::vector<uint64_t>* dict_locs);

}  // namespace nimbo::plinth::v15
