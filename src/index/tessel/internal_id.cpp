/*
 * Converts between a document's global number and its 8-byte internal ID, and maps an arbitrary
 * byte string to the first number whose ID sorts at or after it. Numbers are written and read most
 * significant byte first, so comparing IDs as bytes gives numeric order.
 */
#include "index/tessel/internal_id.h"

#include <fmt/core.h>

#include "util/text_form.h"

namespace nimbo::tessel {
namespace {

// Folds the bytes, most significant first; with more than 8 bytes the earliest ones shift out of
// the top.
uint64_t readBigEndian(std::string_view bytes) {
  uint64_t n = 0;
  for (const char c : bytes) n = (n << 8) | static_cast<uint8_t>(c);
  return n;
}

}  // namespace

void SetInternalID(std::string& out, uint64_t number) {
  out.resize(kInternalIDSize);
  // Fills from the last byte backwards, lowest byte first: 258 becomes seven zero bytes, then 0x01
  // then 0x02.
  for (size_t i = kInternalIDSize; i-- > 0;) {
    out[i] = static_cast<char>(number & 0xFF);
    number >>= 8;
  }
}

std::string InternalIDOf(uint64_t number) {
  std::string id;
  SetInternalID(id, number);
  return id;
}

Result<uint64_t> NumberOfInternalID(std::string_view id) {
  if (id.size() != kInternalIDSize) return Fail(fmt::format("wrong len for IndexInternalID: {}", Quote(id)));
  return readBigEndian(id);
}

// Example: the 2-byte ID 0x01 0x02 gives 0x0102 << 48, the number whose ID is 01 02 00 00 00 00 00
// 00.
std::optional<uint64_t> FirstNumberAtOrAfter(std::string_view id) {
  if (id.empty()) return 0;
  if (id.size() <= kInternalIDSize) {
    // A shorter ID sorts just before its zero-padded form.
    return readBigEndian(id) << (8 * (kInternalIDSize - id.size()));
  }
  // A longer ID sorts just after its first 8 bytes.
  const uint64_t head = readBigEndian(id.substr(0, kInternalIDSize));
  // Every 8-byte ID is at most all 0xFF bytes, which sorts before any longer string with that
  // prefix, so no number is left.
  if (head == UINT64_MAX) return std::nullopt;
  return head + 1;
}

}  // namespace nimbo::tessel
