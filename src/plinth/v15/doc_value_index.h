#pragma once
// The doc-value index: for each field in field-number order, the uvarint
// start and end of its doc-value area, or kAbsent twice for a field without
// doc values.

#include <cstdint>
#include <span>
#include <vector>

#include "plinth/v15/count_hash_writer.h"
#include "plinth/v15/encoding.h"
#include "util/error.h"

namespace nimbo::plinth::v15 {

struct DocValueArea {
  uint64_t start = kAbsent;
  uint64_t end = kAbsent;
  bool present() const { return start != kAbsent; }
};

// Writes the index and returns its offset (the footer's docValueOffset).
Result<uint64_t> WriteDocValueIndex(CountHashWriter* w, std::span<const DocValueArea> areas);

// Reads the areas of `num_fields` fields from the index at `offset` in
// `data`, replacing the contents of `*areas`. Fails with "loadDvReaders:
// failed to read the docvalue offset start for field %d" (or "end") when a
// uvarint is missing or invalid.
Status ReadDocValueIndex(std::span<const uint8_t> data, uint64_t offset, uint64_t num_fields,
                         std::vector<DocValueArea>* areas);

}  // namespace nimbo::plinth::v15
