/*
 * Encodes and decodes the fixed 44-byte footer, big-endian at offsets 0, 8, 16, 24, 32, 36 and 40,
 * and checks that its section offsets fit the data before it. EncodeFooter computes the CRC by
 * continuing the data's CRC over the first 40 footer bytes. VerifyCrc recomputes that same span in
 * one pass over the whole file minus its last 4 bytes.
 */
#include "plinth/v15/footer.h"

#include <fmt/core.h>

#include "plinth/v15/crc32.h"
#include "plinth/v15/encoding.h"

namespace nimbo::plinth::v15 {

namespace {

constexpr size_t kCrcPos = kFooterSize - 4;

Error BadOffset(const char* name, uint64_t offset, uint64_t limit) {
  return Error(fmt::format("segment footer: {} {} outside the {} bytes of segment data", name, offset, limit));
}

}  // namespace

std::array<uint8_t, kFooterSize> EncodeFooter(const Footer& footer, uint32_t data_crc) {
  std::array<uint8_t, kFooterSize> out{};
  const SegmentLayout& l = footer.layout;
  EncodeU64(l.numDocs, &out[0]);
  EncodeU64(l.storedIndexOffset, &out[8]);
  EncodeU64(l.fieldsIndexOffset, &out[16]);
  EncodeU64(l.docValueOffset, &out[24]);
  EncodeU32(l.chunkMode, &out[32]);
  EncodeU32(footer.version, &out[36]);
  // Only the first 40 bytes are covered, so the CRC never includes its own field.
  EncodeU32(ExtendCrc32(data_crc, std::span(out).first(kCrcPos)), &out[kCrcPos]);
  return out;
}

Result<Footer> ReadFooter(std::span<const uint8_t> file) {
  if (file.size() < kFooterSize) {
    return Fail(fmt::format("segment too short for its footer: {} bytes, need {}", file.size(), kFooterSize));
  }
  const uint8_t* p = file.data() + file.size() - kFooterSize;
  Footer footer;
  SegmentLayout& f = footer.layout;
  f.numDocs = DecodeU64(p);
  f.storedIndexOffset = DecodeU64(p + 8);
  f.fieldsIndexOffset = DecodeU64(p + 16);
  f.docValueOffset = DecodeU64(p + 24);
  f.chunkMode = DecodeU32(p + 32);
  footer.version = DecodeU32(p + 36);
  footer.crc = DecodeU32(p + 40);
  // The version is checked before any offset, and its error carries kCodeUnsupportedVersion so
  // callers can pass it on unchanged.
  if (footer.version != kVersion) {
    return Fail(fmt::format("unsupported version {} != {}", footer.version, kVersion), kCodeUnsupportedVersion);
  }

  // Sections run stored records, stored index, postings and dictionaries,
  // doc-value index, field records, field index; the field index ends where
  // the footer begins.
  const uint64_t data_len = file.size() - kFooterSize;
  if (f.fieldsIndexOffset > data_len) return Fail(BadOffset("fields index offset", f.fieldsIndexOffset, data_len));
  // The index must hold whole u64 offsets: with 56 data bytes and an offset of 40, 16 bytes
  // remain, which is two fields.
  if ((data_len - f.fieldsIndexOffset) % 8 != 0) {
    return Fail(fmt::format("segment footer: fields index of {} bytes is not a whole number of u64 offsets",
                            data_len - f.fieldsIndexOffset));
  }
  if (f.storedIndexOffset > f.fieldsIndexOffset) {
    return Fail(BadOffset("stored index offset", f.storedIndexOffset, f.fieldsIndexOffset));
  }
  // Each document needs an 8-byte stored offset between the two indexes, and the check above keeps
  // this subtraction from wrapping. With offsets 16 and 40, at most 3 documents fit.
  if (f.numDocs > (f.fieldsIndexOffset - f.storedIndexOffset) / 8) {
    return Fail(fmt::format("segment footer: stored index of {} documents at {} runs past {}", f.numDocs,
                            f.storedIndexOffset, f.fieldsIndexOffset));
  }
  // kAbsent is exempt from the bound.
  if (f.docValueOffset != kAbsent && f.docValueOffset > f.fieldsIndexOffset) {
    return Fail(BadOffset("doc value offset", f.docValueOffset, f.fieldsIndexOffset));
  }
  return footer;
}

Status VerifyCrc(std::span<const uint8_t> file) {
  NIMBO_ASSIGN_OR_RETURN(auto footer, ReadFooter(file));
  const uint32_t computed = ExtendCrc32(0, file.first(file.size() - 4));
  if (computed != footer.crc) {
    return Fail(fmt::format("segment checksum mismatch: footer has {:08x}, data gives {:08x}", footer.crc, computed));
  }
  return {};
}

}  // namespace nimbo::plinth::v15
