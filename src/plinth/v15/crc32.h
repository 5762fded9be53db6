#pragma once
// The segment checksum: zlib's CRC-32 (the gzip one), extended over bytes in
// any number of steps.

#include <cstdint>
#include <span>

namespace nimbo::plinth::v15 {

// The CRC of (everything `crc` covers) followed by `bytes`; start from 0.
uint32_t ExtendCrc32(uint32_t crc, std::span<const uint8_t> bytes);

}  // namespace nimbo::plinth::v15
