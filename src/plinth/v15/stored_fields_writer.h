#pragma once
// Writes the stored-field section: one record per document, in document
// order, then the index of their offsets (one u64 per document).
//
// A record is uvarint metaLen, uvarint dataLen, the metadata, the "_id"
// value, and the Snappy block of every other stored value concatenated.
// The metadata is the "_id" length, then five uvarints per value (field
// number, type byte, offset in the uncompressed block, length, count of
// array positions) followed by the array positions. "_id" travels
// uncompressed so that a document's identifier is read without
// decompressing anything.
//
// Usage per document: StartDocument, AddValue for each stored value other
// than "_id" (fields in ascending number, one field's values in the order the
// document supplied them), FinishDocument. After the last document,
// WriteIndex. The buffers are kept from document to document and across
// Reset, so a build's records cost no allocation once they have grown.
//
// Not safe for concurrent use.

#include <cstdint>
#include <span>
#include <vector>

#include "plinth/v15/count_hash_writer.h"
#include "util/error.h"

namespace nimbo::plinth::v15 {

class StoredFieldsWriter {
 public:
  // `id` is borrowed until FinishDocument returns.
  void StartDocument(std::span<const uint8_t> id);

  // Adds one stored value of the current document. REQUIRES: field > 0 (field
  // 0 is "_id"), fields in ascending order.
  void AddValue(uint64_t field, uint8_t type, std::span<const uint8_t> value,
                std::span<const uint64_t> array_positions);

  // Writes the current document's record and remembers its offset.
  Status FinishDocument(CountHashWriter* w);

  // Remembers the offset of a record the caller copied to the writer.
  void AddCopiedRecord(uint64_t offset) { record_offsets_.push_back(offset); }
  // Writes the record offsets of every finished document; returns the
  // offset of this index (the footer's storedIndexOffset).
  Result<uint64_t> WriteIndex(CountHashWriter* w);

  uint64_t documents() const { return record_offsets_.size(); }

  // Forgets every document for the next build, keeping storage.
  void Reset();

 private:
  std::span<const uint8_t> id_;
  uint64_t last_field_ = 0;
  std::vector<uint8_t> meta_;
  std::vector<uint8_t> data_;        // uncompressed values of the document
  std::vector<uint8_t> compressed_;  // its Snappy block
  std::vector<uint8_t> scratch_;     // record head, then the index
  std::vector<uint64_t> record_offsets_;
};

}  // namespace nimbo::plinth::v15
