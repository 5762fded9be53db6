#pragma once
// The segment checksum: zlib's CRC-32 (the gzip one), extended over bytes in
// any number of steps. Long runs are folded with carry-less multiplication
// where the processor has it (same result, many times faster than zlib's
// tables); short ones and other processors go through zlib.

#include <cstdint>
#include <span>

namespace nimbo::plinth::v15 {

// The CRC of (everything `crc` covers) followed by `bytes`; start from 0.
uint32_t ExtendCrc32(uint32_t crc, std::span<const uint8_t> bytes);

}  // namespace nimbo::plinth::v15
