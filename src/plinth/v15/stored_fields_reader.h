#pragma once
// Finds a document's stored-field record through the stored-field index
// (see StoredFieldsWriter for the layout). Every offset and length read from
// the segment is checked against its bytes, so a corrupt segment yields an
// error, never a read outside them.
//
// Borrows the segment bytes, which must outlive the reader and every record
// view it returns. Safe for concurrent use: it holds no mutable state.

#include <cstdint>
#include <span>

#include "util/error.h"

namespace nimbo::plinth::v15 {

// Views into the segment bytes of one record.
struct StoredRecord {
  std::span<const uint8_t> id;          // the "_id" value
  std::span<const uint8_t> values_meta;  // metadata after the "_id" length
  std::span<const uint8_t> compressed;   // Snappy block of the other values
};

class StoredFieldsReader {
 public:
  StoredFieldsReader(std::span<const uint8_t> segment, uint64_t num_docs, uint64_t stored_index_offset)
      : segment_(segment), num_docs_(num_docs), index_offset_(stored_index_offset) {}

  uint64_t num_docs() const { return num_docs_; }

  // The record of `doc_num`. REQUIRES: doc_num < num_docs().
  Result<StoredRecord> Record(uint64_t doc_num) const;

 private:
  std::span<const uint8_t> segment_;
  uint64_t num_docs_;
  uint64_t index_offset_;
};

}  // namespace nimbo::plinth::v15
