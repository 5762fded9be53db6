/*
 * Encodes a batch's IDs and internal-map changes into a log record and decodes them back. The
 * record holds the ID count, then each ID length-prefixed, then the change count, then each key, a
 * set flag and, when set, the value. The unpersisted segment's own bytes are appended raw at the
 * end and come back from decoding as whatever follows the changes.
 */
#include "index/tessel/logged_batch.h"

namespace nimbo::tessel {
namespace {

void putUvarint(std::string& out, uint64_t value) {
  // Writes seven bits per byte, lowest first, with the high bit meaning more bytes follow: 300
  // becomes 0xAC then 0x02.
  while (value >= 0x80) {
    out.push_back(static_cast<char>(value | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<char>(value));
}

void putBytes(std::string& out, std::string_view bytes) {
  putUvarint(out, bytes.size());
  out.append(bytes);
}

// Reads from the front of `in`, which it advances.
class Reader {
 public:
  explicit Reader(std::string_view in) : in_(in) {}

  Result<uint64_t> Uvarint() {
    uint64_t value = 0;
    // At most ten bytes are read; running out of input, or finding no terminating byte within ten,
    // fails as a bad length.
    for (int shift = 0; shift < 64; shift += 7) {
      if (in_.empty()) break;
      const auto byte = static_cast<uint8_t>(in_.front());
      in_.remove_prefix(1);
      value |= uint64_t{byte & 0x7fu} << shift;
      if (byte < 0x80) return value;
    }
    return Fail("logged batch: bad length");
  }
  Result<std::string_view> Bytes() {
    NIMBO_ASSIGN_OR_RETURN(const uint64_t size, Uvarint());
    // The returned view points into the payload, so it is only valid while the payload is.
    if (size > in_.size()) return Fail("logged batch: cut short");
    const std::string_view bytes = in_.substr(0, size);
    in_.remove_prefix(size);
    return bytes;
  }
  Result<uint8_t> Byte() {
    if (in_.empty()) return Fail("logged batch: cut short");
    const auto byte = static_cast<uint8_t>(in_.front());
    in_.remove_prefix(1);
    return byte;
  }
  std::string_view Rest() const { return in_; }

 private:
  std::string_view in_;
};

}  // namespace

std::string EncodeLoggedBatch(const std::vector<std::string>& ids,
                              const std::vector<std::pair<std::string, std::optional<std::string>>>& internal,
                              const segment::UnpersistedSegment* segment) {
  std::string out;
  putUvarint(out, ids.size());
  for (const auto& id : ids) putBytes(out, id);
  putUvarint(out, internal.size());
  for (const auto& [key, value] : internal) {
    putBytes(out, key);
    // Any nonzero flag reads back as set, and only a set value is followed by its bytes.
    out.push_back(value ? 1 : 0);
    if (value) putBytes(out, *value);
  }
  if (segment != nullptr) segment->AppendTo(out);
  return out;
}

Result<LoggedBatch> DecodeLoggedBatch(std::string_view payload) {
  Reader reader(payload);
  LoggedBatch batch;
  NIMBO_ASSIGN_OR_RETURN(const uint64_t ids, reader.Uvarint());
  // Each entry takes at least a byte: a count beyond the payload is damage,
  // not a reason to reserve memory.
  if (ids > payload.size()) return Fail("logged batch: bad count");
  batch.ids.reserve(ids);
  for (uint64_t i = 0; i < ids; ++i) {
    NIMBO_ASSIGN_OR_RETURN(const std::string_view id, reader.Bytes());
    batch.ids.emplace_back(id);
  }
  NIMBO_ASSIGN_OR_RETURN(const uint64_t changes, reader.Uvarint());
  if (changes > payload.size()) return Fail("logged batch: bad count");
  for (uint64_t i = 0; i < changes; ++i) {
    NIMBO_ASSIGN_OR_RETURN(const std::string_view key, reader.Bytes());
    NIMBO_ASSIGN_OR_RETURN(const uint8_t set, reader.Byte());
    std::optional<std::string> value;
    if (set != 0) {
      NIMBO_ASSIGN_OR_RETURN(const std::string_view bytes, reader.Bytes());
      value.emplace(bytes);
    }
    // Keys and values are copied into owned strings, so unlike the segment they do not depend on
    // the payload.
    batch.internal.emplace_back(std::string(key), std::move(value));
  }
  // Whatever follows the changes is the segment's bytes, and it is empty for a batch logged with
  // no segment.
  batch.segment = reader.Rest();
  return batch;
}

}  // namespace nimbo::tessel
