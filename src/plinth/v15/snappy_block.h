#pragma once
// Snappy block compression (the raw block format, not the framed stream)
// for stored values and doc values, into buffers the caller reuses.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "util/error.h"

namespace nimbo::plinth::v15 {

// Compresses `in` into `*out` (resized, storage reused) and returns the
// compressed bytes, a view into `*out`.
std::span<const uint8_t> CompressBlock(std::span<const uint8_t> in, std::vector<uint8_t>* out);

// Decompresses `block` into `*out` (resized, storage reused). A corrupt
// block fails, and so does one claiming more bytes than any block of its
// size can hold, before anything is allocated for it.
Status UncompressBlock(std::span<const uint8_t> block, std::string* out);

// Whether `block` is a valid block that decompresses to exactly `length`
// bytes; checks without decompressing.
bool IsBlockOfLength(std::span<const uint8_t> block, uint64_t length);

}  // namespace nimbo::plinth::v15
