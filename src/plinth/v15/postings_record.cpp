/*
 * Parses a postings record in place: two uvarint offsets, then a length-prefixed bitmap. Any short
 * read comes back as an error.
 */
#include "plinth/v15/postings_record.h"

#include "plinth/v15/byte_reader.h"

namespace nimbo::plinth::v15 {

Result<PostingsRecord> ReadPostingsRecord(std::span<const uint8_t> segment, uint64_t offset) {
  NIMBO_ASSIGN_OR_RETURN(auto r, ByteReader::At(segment, offset));
  PostingsRecord record;
  for (uint64_t* field : {&record.freqOffset, &record.locOffset}) {
    NIMBO_ASSIGN_OR_RETURN(auto v, r.Uvarint());
    *field = v;
  }
  NIMBO_ASSIGN_OR_RETURN(auto len, r.Uvarint());
  // The bitmap field spans `len` bytes of the segment itself, so the record is usable only while
  // the segment is.
  NIMBO_ASSIGN_OR_RETURN(record.bitmap, r.Bytes(len));
  return record;
}

}  // namespace nimbo::plinth::v15
