#include "plinth/v15/roaring_io.h"

#include <fmt/core.h>
#include <roaring/roaring.h>

namespace nimbo::plinth::v15 {

Status ReadPortableBitmap(std::span<const uint8_t> bytes, Roaring* out) {
  const char* data = reinterpret_cast<const char*>(bytes.data());
  // The size check walks the header and containers within the given bytes,
  // so a corrupt length can never make the reader run past them.
  const size_t need = roaring_bitmap_portable_deserialize_size(data, bytes.size());
  if (need == 0 || need != bytes.size()) {
    return Fail(fmt::format("error loading roaring bitmap: {} bytes do not hold one bitmap", bytes.size()));
  }
  roaring_bitmap_t* r = roaring_bitmap_portable_deserialize_safe(data, bytes.size());
  if (r == nullptr) return Fail("error loading roaring bitmap: invalid serialization");
  *out = Roaring(r);
  return {};
}

}  // namespace nimbo::plinth::v15
