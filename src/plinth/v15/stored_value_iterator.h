#pragma once
// Walks the stored values of one record other than "_id": decompresses the
// record's block once into a caller-owned buffer, then yields one value at a
// time with its field number, type byte and array positions. Every offset
// in the metadata is checked against the decompressed block.
//
// Views returned by value() and array_positions() are valid until the next
// call of Next or Reset; the buffer given to Reset must stay untouched for as
// long. Reusable across records. Not safe for concurrent use.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "plinth/v15/byte_reader.h"
#include "plinth/v15/stored_fields_reader.h"
#include "util/error.h"

namespace nimbo::plinth::v15 {

class StoredValueIterator {
 public:
  // Decompresses `record`'s block into `*buffer`, which is borrowed until
  // the next Reset.
  Status Reset(const StoredRecord& record, std::string* buffer);

  // Moves to the next value: true when there is one, false at the end.
  Result<bool> Next();

  uint64_t field() const { return field_; }
  uint8_t type() const { return type_; }
  std::span<const uint8_t> value() const { return value_; }
  std::span<const uint64_t> array_positions() const { return array_positions_; }

 private:
  ByteReader meta_;
  std::span<const uint8_t> data_;
  uint64_t field_ = 0;
  uint8_t type_ = 0;
  std::span<const uint8_t> value_;
  std::vector<uint64_t> array_positions_;
};

}  // namespace nimbo::plinth::v15
