#include "plinth/v15/postings_record.h"

#include "plinth/v15/byte_reader.h"

namespace nimbo::plinth::v15 {

Result<PostingsRecord> ReadPostingsRecord(std::span<const uint8_t> segment, uint64_t offset) {
  auto r = ByteReader::At(segment, offset);
  if (!r) return Fail(std::move(r).error());
  PostingsRecord record;
  for (uint64_t* field : {&record.freqOffset, &record.locOffset}) {
    auto v = r->Uvarint();
    if (!v) return Fail(std::move(v).error());
    *field = *v;
  }
  auto len = r->Uvarint();
  if (!len) return Fail(std::move(len).error());
  auto bitmap = r->Bytes(*len);
  if (!bitmap) return Fail(std::move(bitmap).error());
  record.bitmap = *bitmap;
  return record;
}

}  // namespace nimbo::plinth::v15
