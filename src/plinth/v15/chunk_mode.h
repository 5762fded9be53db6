#pragma once
// How a term's frequency and location streams are cut into chunks. The
// chunk mode is recorded in the footer; the chunk size of each term follows
// from it, the term's document count and the segment's document count, so
// writer and reader derive the same size without storing it.

#include <cstdint>

#include "util/error.h"

namespace nimbo::plinth::v15 {

// Fixed chunks of 1024 documents, as the oldest segments were written.
inline constexpr uint32_t kLegacyChunkMode = 1024;
// 1024-document chunks for terms in more than 1024 documents, else one.
inline constexpr uint32_t kLargeTermsChunkMode = 1025;
// About 1024 of the term's documents per chunk; what new segments use.
inline constexpr uint32_t kDefaultChunkMode = 1026;

// The chunk size for a term found in `term_docs` of the segment's
// `num_docs` documents. Fails with "unknown chunk mode %d" for a mode the
// rule does not know, and when the rule yields 0 (only possible for a
// segment claiming no documents), since no document could be placed in a
// chunk of size 0.
Result<uint64_t> ChunkSize(uint32_t chunk_mode, uint64_t term_docs, uint64_t num_docs);

}  // namespace nimbo::plinth::v15
