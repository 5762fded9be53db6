/*
 * Locates one document's record. It reads the document's u64 slot in the stored index and jumps to
 * the record offset that slot holds. It then splits the record into metadata and data by their two
 * uvarint lengths, and cuts the "_id" off the front of the data using the length that opens the
 * metadata.
 */
#include "plinth/v15/stored_fields_reader.h"

#include <fmt/core.h>

#include "plinth/v15/byte_reader.h"

namespace nimbo::plinth::v15 {

Result<StoredRecord> StoredFieldsReader::Record(uint64_t doc_num) const {
  NIMBO_CHECK(doc_num < num_docs_);
  // Overflow-safe form of index_offset_ + 8 * doc_num.
  if (index_offset_ > segment_.size() || doc_num > (segment_.size() - index_offset_) / 8) {
    return Fail(fmt::format("stored index entry of document {} at {} outside segment data of {} bytes", doc_num,
                            index_offset_, segment_.size()));
  }
  NIMBO_ASSIGN_OR_RETURN(auto slot, ByteReader::At(segment_, index_offset_ + 8 * doc_num));
  NIMBO_ASSIGN_OR_RETURN(auto record_offset, slot.U64());

  NIMBO_ASSIGN_OR_RETURN(auto r, ByteReader::At(segment_, record_offset));
  NIMBO_ASSIGN_OR_RETURN(auto meta_len, r.Uvarint());
  NIMBO_ASSIGN_OR_RETURN(auto data_len, r.Uvarint());
  NIMBO_ASSIGN_OR_RETURN(auto meta, r.Bytes(meta_len));
  NIMBO_ASSIGN_OR_RETURN(auto data, r.Bytes(data_len));

  ByteReader m(meta);
  NIMBO_ASSIGN_OR_RETURN(auto id_len, m.Uvarint());
  // The data is the "_id" bytes followed by the Snappy block, so the "_id" length must fit inside
  // it.
  if (id_len > data.size()) {
    return Fail(fmt::format("stored record of document {}: _id of {} bytes in {} bytes of data", doc_num, id_len,
                            data.size()));
  }
  StoredRecord out;
  out.id = data.first(id_len);
  out.compressed = data.subspan(id_len);
  out.values_meta = meta.subspan(m.pos());
  return out;
}

}  // namespace nimbo::plinth::v15
