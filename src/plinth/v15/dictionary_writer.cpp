/*
 * Builds each field's FST into a buffer the writer owns, through a sink bound to that buffer, then
 * copies the buffer out with a length prefix and restarts the builder on the emptied buffer.
 */
#include "plinth/v15/dictionary_writer.h"

#include <fmt/core.h>

#include "plinth/v15/byte_reader.h"

namespace nimbo::plinth::v15 {

Result<std::unique_ptr<DictionaryWriter>> DictionaryWriter::New() {
  std::unique_ptr<DictionaryWriter> d(new DictionaryWriter());
  // The builder is given the sink's address, so the writer is heap-allocated first and that
  // address stays fixed.
  NIMBO_ASSIGN_OR_RETURN(auto builder, weft::Builder::New(&d->sink_));
  d->builder_ = std::move(builder);
  return d;
}

Status DictionaryWriter::Insert(std::string_view term, uint64_t value) { return builder_->Insert(term, value); }

Result<uint64_t> DictionaryWriter::Finish(CountHashWriter* w) {
  NIMBO_RETURN_IF_ERROR(builder_->Close());
  // The location is the count before the length prefix, which is where DictionaryFst starts
  // reading.
  const uint64_t location = w->Count();
  NIMBO_RETURN_IF_ERROR(w->WriteUvarint(buf_.size()));
  NIMBO_RETURN_IF_ERROR(w->WriteAll(buf_));
  // Cleared before the builder is reset, so the next field's FST starts at byte zero of the
  // buffer.
  buf_.clear();
  NIMBO_RETURN_IF_ERROR(builder_->Reset(&sink_));
  return location;
}

Result<std::span<const uint8_t>> DictionaryFst(std::span<const uint8_t> data, uint64_t location) {
  NIMBO_ASSIGN_OR_RETURN(auto r, ByteReader::At(data, location));
  NIMBO_ASSIGN_OR_RETURN(auto len, r.Uvarint());
  return r.Bytes(len);
}

}  // namespace nimbo::plinth::v15
