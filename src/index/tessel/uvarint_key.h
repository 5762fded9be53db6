#pragma once
// Order-preserving encoding of epochs and segment IDs as keys of the root
// file: byte-wise order of the encoded keys is numeric order. Small values
// take one byte of 0x88 or above, so encoded keys never collide with the
// single-letter keys ("i", "m") stored beside them.

#include <cstdint>
#include <string>
#include <string_view>

#include "util/error.h"

namespace nimbo::tessel {

std::string EncodeUvarintKey(uint64_t value);

// Decodes the value at the front of `key`; bytes after it are ignored.
// Fails with "insufficient bytes to decode uvarint value" for an empty
// key, "invalid uvarint length of %d" for a first byte no encoding starts
// with, and "insufficient bytes to decode uvarint value: %q" when the key is
// shorter than its first byte announces.
Result<uint64_t> DecodeUvarintKey(std::string_view key);

}  // namespace nimbo::tessel
