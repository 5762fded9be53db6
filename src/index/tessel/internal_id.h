#pragma once
// Internal IDs of this engine: a document's global number in its snapshot
// as 8 bytes, big-endian, so that byte-wise order is numeric order. They
// mean something only within the snapshot that handed them out.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/error.h"

namespace nimbo::tessel {

inline constexpr size_t kInternalIDSize = 8;

// Makes `out` the internal ID of `number`, in place (no allocation once
// `out` has held an ID).
void SetInternalID(std::string& out, uint64_t number);
std::string InternalIDOf(uint64_t number);

// The number of an internal ID; fails with "wrong len for IndexInternalID:
// %q" unless `id` is 8 bytes.
Result<uint64_t> NumberOfInternalID(std::string_view id);

// The smallest number whose internal ID is at or after `id` byte-wise, for
// any bytes; none when every internal ID sorts before `id`.
std::optional<uint64_t> FirstNumberAtOrAfter(std::string_view id);

}  // namespace nimbo::tessel
