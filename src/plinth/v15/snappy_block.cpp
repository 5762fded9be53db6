/*
 * Wraps the raw Snappy block API over byte spans: compression into a reused vector, decompression
 * into a reused string once the claimed length is bounded, and a validity check that decompresses
 * nothing. Each function reads the length Snappy stores at the block's head before touching the
 * rest.
 */
#include "plinth/v15/snappy_block.h"

#include <snappy.h>

namespace nimbo::plinth::v15 {

namespace {

// No Snappy element expands by more than this: a 3-byte copy element yields
// at most 64 bytes.
constexpr uint64_t kMaxExpansion = 22;

}  // namespace

std::span<const uint8_t> CompressBlock(std::span<const uint8_t> in, std::vector<uint8_t>* out) {
  // Sized for the worst case so that RawCompress cannot run out of room; the span returned is
  // trimmed to the length actually written.
  out->resize(snappy::MaxCompressedLength(in.size()));
  size_t len = 0;
  snappy::RawCompress(reinterpret_cast<const char*>(in.data()), in.size(), reinterpret_cast<char*>(out->data()),
                      &len);
  return std::span<const uint8_t>(*out).first(len);
}

Status UncompressBlock(std::span<const uint8_t> block, std::string* out) {
  const char* in = reinterpret_cast<const char*>(block.data());
  size_t len = 0;
  // Example: a 10-byte block may claim at most 220 bytes; a larger claim fails before resize
  // allocates anything for it.
  if (!snappy::GetUncompressedLength(in, block.size(), &len) || len > kMaxExpansion * block.size()) {
    return Fail("corrupt compressed block");
  }
  out->resize(len);
  if (!snappy::RawUncompress(in, block.size(), out->data())) return Fail("corrupt compressed block");
  return {};
}

bool IsBlockOfLength(std::span<const uint8_t> block, uint64_t length) {
  const char* in = reinterpret_cast<const char*>(block.data());
  size_t len = 0;
  return snappy::GetUncompressedLength(in, block.size(), &len) && len == length &&
         snappy::IsValidCompressedBuffer(in, block.size());
}

}  // namespace nimbo::plinth::v15
