/*
 * Derives a term's chunk size from the chunk mode and the document counts.
 */
#include "plinth/v15/chunk_mode.h"

#include <fmt/core.h>

namespace nimbo::plinth::v15 {

Result<uint64_t> ChunkSize(uint32_t chunk_mode, uint64_t term_docs, uint64_t num_docs) {
  uint64_t size = 0;
  if (chunk_mode >= 1 && chunk_mode <= kLegacyChunkMode) {
    size = chunk_mode;
  } else if (chunk_mode == kLargeTermsChunkMode) {
    size = term_docs > 1024 ? 1024 : num_docs;
  } else if (chunk_mode == kDefaultChunkMode) {
    // For example, with 10000 documents and a term in 3000 of them, 3000 / 1024 + 1 = 3, so chunks
    // of 3333; a term in fewer than 1024 documents gets one chunk of all documents.
    size = num_docs / (term_docs / 1024 + 1);
  } else {
    return Fail(fmt::format("unknown chunk mode {}", chunk_mode));
  }
  if (size == 0) {
    return Fail(fmt::format("chunk mode {} gives no chunk size for {} of {} documents", chunk_mode, term_docs,
                            num_docs));
  }
  return size;
}

}  // namespace nimbo::plinth::v15
