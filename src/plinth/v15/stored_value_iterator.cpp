#include "plinth/v15/stored_value_iterator.h"

#include <snappy.h>

#include <fmt/core.h>

namespace nimbo::plinth::v15 {

namespace {

// The largest expansion a Snappy element allows: a 3-byte copy element
// produces at most 64 bytes. A block claiming more than this is corrupt, and
// its claimed length must not size the buffer.
constexpr uint64_t kMaxSnappyExpansion = 22;

}  // namespace

Status StoredValueIterator::Reset(const StoredRecord& record, std::string* buffer) {
  meta_ = ByteReader(record.values_meta);
  data_ = {};
  const char* block = reinterpret_cast<const char*>(record.compressed.data());
  size_t len = 0;
  if (!snappy::GetUncompressedLength(block, record.compressed.size(), &len) ||
      len > kMaxSnappyExpansion * record.compressed.size()) {
    return Fail("stored fields: corrupt compressed block");
  }
  buffer->resize(len);
  if (!snappy::RawUncompress(block, record.compressed.size(), buffer->data())) {
    return Fail("stored fields: corrupt compressed block");
  }
  data_ = std::span(reinterpret_cast<const uint8_t*>(buffer->data()), len);
  return {};
}

Result<bool> StoredValueIterator::Next() {
  if (meta_.AtEnd()) return false;
  uint64_t head[5];  // field, type, offset, length, array-position count
  for (uint64_t& v : head) {
    auto u = meta_.Uvarint();
    if (!u) return Fail(std::move(u).error());
    v = *u;
  }
  const auto [field, type, offset, length, positions] = head;
  if (type > 0xFF) return Fail(fmt::format("stored fields: type {} is not a byte", type));
  if (offset > data_.size() || length > data_.size() - offset) {
    return Fail(fmt::format("stored fields: value at {} of {} bytes outside the {} bytes of data", offset, length,
                            data_.size()));
  }
  // Each position takes at least one byte; a larger count is corrupt and
  // must not size the list.
  if (positions > meta_.remaining()) {
    return Fail(fmt::format("stored fields: {} array positions in {} bytes", positions, meta_.remaining()));
  }
  array_positions_.clear();
  for (uint64_t i = 0; i < positions; ++i) {
    auto p = meta_.Uvarint();
    if (!p) return Fail(std::move(p).error());
    array_positions_.push_back(*p);
  }
  field_ = field;
  type_ = static_cast<uint8_t>(type);
  value_ = data_.subspan(offset, length);
  return true;
}

}  // namespace nimbo::plinth::v15
