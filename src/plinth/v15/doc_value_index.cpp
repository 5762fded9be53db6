/*
 * Writes and reads the doc-value index: a flat run of uvarint start/end pairs, one pair per field,
 * which locates each field's doc-value area.
 */
#include "plinth/v15/doc_value_index.h"

#include <fmt/core.h>

#include "plinth/v15/byte_reader.h"

namespace nimbo::plinth::v15 {

Result<uint64_t> WriteDocValueIndex(CountHashWriter* w, std::span<const DocValueArea> areas) {
  // The offset is the count before the first pair; an empty span writes nothing and still returns
  // it.
  const uint64_t offset = w->Count();
  for (const DocValueArea& a : areas) {
    NIMBO_RETURN_IF_ERROR(w->WriteUvarint(a.start));
    NIMBO_RETURN_IF_ERROR(w->WriteUvarint(a.end));
  }
  return offset;
}

Status ReadDocValueIndex(std::span<const uint8_t> data, uint64_t offset, uint64_t num_fields,
                         std::vector<DocValueArea>* areas) {
  areas->clear();
  NIMBO_ASSIGN_OR_RETURN(auto r, ByteReader::At(data, offset));
  // The index stores no field count, so the caller supplies it. On the first bad uvarint the call
  // fails and *areas keeps the pairs read before it.
  for (uint64_t field = 0; field < num_fields; ++field) {
    auto start = r.Uvarint();
    if (!start) return Fail(fmt::format("loadDvReaders: failed to read the docvalue offset start for field {}", field));
    auto end = r.Uvarint();
    if (!end) return Fail(fmt::format("loadDvReaders: failed to read the docvalue offset end for field {}", field));
    areas->push_back({*start, *end});
  }
  return {};
}

}  // namespace nimbo::plinth::v15
