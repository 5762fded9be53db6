#pragma once
// Bitmaps in the portable serialization: read through the bitmap library
// or walked in place, written directly from sorted document numbers.

#include <roaring/roaring.hh>

#include <cstdint>
#include <span>
#include <vector>

#include "util/error.h"

namespace nimbo::plinth::v15 {

// Appends the portable serialization of the ascending, distinct document
// numbers `docs`: the bytes the bitmap library writes for the same set
// built by adding them (array containers up to 4096 values per 2^16 block,
// bitmap containers above, no runs), without building the bitmap.
void AppendPortableBitmap(std::span<const uint32_t> docs, std::vector<uint8_t>* out);
// The number of bytes AppendPortableBitmap appends for `docs`.
size_t PortableBitmapSize(std::span<const uint32_t> docs);

// Replaces `*out` with the bitmap serialized in `bytes`, which must be
// exactly one serialization passing the checks of
// AppendPortableBitmapValues (the library alone lets through run
// containers it later overflows on). Fails with
// "error loading roaring bitmap: %v".
Status ReadPortableBitmap(std::span<const uint8_t> bytes, uint64_t limit, Roaring* out);

// Appends the values of the bitmap serialized in `bytes` to `out`,
// ascending, walking the serialization in place instead of building the
// bitmap: for readers that visit every value once. Takes array, bitmap and
// run containers and checks each: keys and values must ascend, runs must
// stay inside their container, a bitmap container must hold as many values
// as its header says, and every value must be below `limit`, which also
// bounds what a corrupt run container can expand to. Fails with
// "error loading roaring bitmap: %v"; `out` then holds a prefix.
Status AppendPortableBitmapValues(std::span<const uint8_t> bytes, uint64_t limit, std::vector<uint32_t>* out);

}  // namespace nimbo::plinth::v15
