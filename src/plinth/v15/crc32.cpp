#include "plinth/v15/crc32.h"

#include <zlib.h>

#include <algorithm>

namespace nimbo::plinth::v15 {

uint32_t ExtendCrc32(uint32_t crc, std::span<const uint8_t> bytes) {
  // zlib takes a uInt length: feed larger buffers in slices.
  constexpr size_t kSlice = size_t{1} << 30;
  while (!bytes.empty()) {
    const size_t n = std::min(bytes.size(), kSlice);
    crc = static_cast<uint32_t>(crc32(crc, bytes.data(), static_cast<uInt>(n)));
    bytes = bytes.subspan(n);
  }
  return crc;
}

}  // namespace nimbo::plinth::v15
