#pragma once
// Reading bitmaps in the portable serialization, and counting their
// documents without building them.

#include <roaring/roaring.hh>

#include <cstdint>
#include <span>

#include "util/error.h"

namespace nimbo::plinth::v15 {

// Replaces `*out` with the bitmap serialized in `bytes`, which must be
// exactly one serialization. Fails with "error loading roaring bitmap: %v".
Status ReadPortableBitmap(std::span<const uint8_t> bytes, Roaring* out);

}  // namespace nimbo::plinth::v15
