/*
 * Builds each document's record in member buffers. StartDocument opens the metadata with the "_id"
 * length, and AddValue appends each value's metadata entry and its bytes. FinishDocument
 * compresses those bytes and writes the head, the metadata, the "_id" and the block. Each record's
 * start offset is kept so that WriteIndex can emit the offset table after the last record.
 */
#include "plinth/v15/stored_fields_writer.h"

#include "plinth/v15/encoding.h"
#include "plinth/v15/snappy_block.h"

namespace nimbo::plinth::v15 {

void StoredFieldsWriter::StartDocument(std::span<const uint8_t> id) {
  id_ = id;
  last_field_ = 0;
  meta_.clear();
  data_.clear();
  AppendUvarint(&meta_, id.size());
}

void StoredFieldsWriter::AddValue(uint64_t field, uint8_t type, std::span<const uint8_t> value,
                                  std::span<const uint64_t> array_positions) {
  NIMBO_CHECK_MSG(field > 0 && field >= last_field_, "stored values out of field order");
  last_field_ = field;
  AppendUvarint(&meta_, field);
  AppendUvarint(&meta_, type);
  // The value's offset in the uncompressed block, taken before its bytes are appended.
  AppendUvarint(&meta_, data_.size());
  AppendUvarint(&meta_, value.size());
  AppendUvarint(&meta_, array_positions.size());
  for (uint64_t p : array_positions) AppendUvarint(&meta_, p);
  data_.insert(data_.end(), value.begin(), value.end());
}

Status StoredFieldsWriter::FinishDocument(CountHashWriter* w) {
  const std::span<const uint8_t> compressed = CompressBlock(data_, &compressed_);

  // Taken before the head is written, so the index points at the record's first byte.
  record_offsets_.push_back(w->Count());
  scratch_.clear();
  AppendUvarint(&scratch_, meta_.size());
  // dataLen covers both the "_id" and the block; the reader splits them with the "_id" length.
  AppendUvarint(&scratch_, id_.size() + compressed.size());
  NIMBO_RETURN_IF_ERROR(w->WriteAll(scratch_));
  NIMBO_RETURN_IF_ERROR(w->WriteAll(meta_));
  NIMBO_RETURN_IF_ERROR(w->WriteAll(id_));
  NIMBO_RETURN_IF_ERROR(w->WriteAll(compressed));
  id_ = {};
  return {};
}

Result<uint64_t> StoredFieldsWriter::WriteIndex(CountHashWriter* w) {
  const uint64_t index_offset = w->Count();
  scratch_.clear();
  for (uint64_t offset : record_offsets_) AppendU64(&scratch_, offset);
  NIMBO_RETURN_IF_ERROR(w->WriteAll(scratch_));
  return index_offset;
}

void StoredFieldsWriter::Reset() {
  id_ = {};
  last_field_ = 0;
  meta_.clear();
  data_.clear();
  record_offsets_.clear();
}

}  // namespace nimbo::plinth::v15
