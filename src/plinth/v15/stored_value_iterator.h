#pragma once
// Walks the stored values of one record other than "_id" by the iteration
// protocol of util/iterator.h: decompresses the record's block once into a
// caller-owned buffer, then stands on one value at a time with its field
// number, type byte and array positions. Every offset in the metadata is
// checked against the decompressed block; one that is not ends the walk
// with an error.
//
// array_positions() is valid until the next move; value() is a view of the
// buffer given to Reset, valid until the next Reset as long as the buffer
// stays untouched. Reusable across records. Not safe for concurrent use.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "plinth/v15/byte_reader.h"
#include "plinth/v15/stored_fields_reader.h"
#include "util/error.h"
#include "util/iterator.h"

namespace nimbo::plinth::v15 {

class StoredValueIterator : public IteratorState {
 public:
  // Decompresses `record`'s block into `*buffer`, which is borrowed until
  // the next Reset, and stands nowhere. Fails when the block does not
  // decompress.
  Status Reset(const StoredRecord& record, std::string* buffer);

  void SeekToFirst();
  // REQUIRES: Valid().
  void Next();

  // REQUIRES: Valid().
  uint64_t field() const { return field_; }
  uint8_t type() const { return type_; }
  std::span<const uint8_t> value() const { return value_; }
  std::span<const uint64_t> array_positions() const { return array_positions_; }

 private:
  // Reads the value the metadata describes next; false at its end or on an
  // error, which it records.
  bool Read();
  bool Stop(Error error);

  std::span<const uint8_t> meta_bytes_;
  ByteReader meta_;
  std::span<const uint8_t> data_;
  uint64_t field_ = 0;
  uint8_t type_ = 0;
  std::span<const uint8_t> value_;
  std::vector<uint64_t> array_positions_;
};

static_assert(Iterator<StoredValueIterator>);

}  // namespace nimbo::plinth::v15
