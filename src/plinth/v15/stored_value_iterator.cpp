/*
 * Decompresses a record's Snappy block once in Reset, then decodes the record's metadata lazily.
 * SeekToFirst restarts a reader over the metadata, and each Next decodes one more value entry
 * through Read. Read checks every decoded number against the block and the remaining metadata
 * before using it. Stop turns a failure into the iterator's error, so the walk ends invalid.
 */
#include "plinth/v15/stored_value_iterator.h"

#include <fmt/core.h>

#include "plinth/v15/snappy_block.h"

namespace nimbo::plinth::v15 {

Status StoredValueIterator::Reset(const StoredRecord& record, std::string* buffer) {
  ClearState();
  meta_bytes_ = record.values_meta;
  meta_ = ByteReader();
  // Emptied first, so a failed decompression leaves no view into a partly written buffer.
  data_ = {};
  if (auto status = UncompressBlock(record.compressed, buffer); !status) {
    return Fail("stored fields: " + status.error().message());
  }
  data_ = std::span(reinterpret_cast<const uint8_t*>(buffer->data()), buffer->size());
  return {};
}

void StoredValueIterator::SeekToFirst() {
  if (Failed()) return;
  meta_ = ByteReader(meta_bytes_);
  SetValid(Read());
}

void StoredValueIterator::Next() { SetValid(Read()); }

bool StoredValueIterator::Read() {
  if (meta_.AtEnd()) return false;
  uint64_t head[5];  // field, type, offset, length, array-position count
  for (uint64_t& v : head) {
    auto u = meta_.Uvarint();
    if (!u) return Stop(std::move(u).error());
    v = *u;
  }
  const auto [field, type, offset, length, positions] = head;
  if (type > 0xFF) return Stop(Error(fmt::format("stored fields: type {} is not a byte", type)));
  // Overflow-safe bounds check: with 10 bytes of data, offset 8 and length 3 fail because 3 > 10 -
  // 8.
  if (offset > data_.size() || length > data_.size() - offset) {
    return Stop(Error(fmt::format("stored fields: value at {} of {} bytes outside the {} bytes of data", offset,
                                  length, data_.size())));
  }
  // Each position takes at least one byte; a larger count is corrupt and
  // must not size the list.
  if (positions > meta_.remaining()) {
    return Stop(Error(fmt::format("stored fields: {} array positions in {} bytes", positions, meta_.remaining())));
  }
  array_positions_.clear();
  for (uint64_t i = 0; i < positions; ++i) {
    auto p = meta_.Uvarint();
    if (!p) return Stop(std::move(p).error());
    array_positions_.push_back(*p);
  }
  field_ = field;
  type_ = static_cast<uint8_t>(type);
  value_ = data_.subspan(offset, length);
  return true;
}

bool StoredValueIterator::Stop(Error error) {
  SetError(std::move(error));
  return false;
}

}  // namespace nimbo::plinth::v15
