#include "index/tessel/uvarint_key.h"

#include <fmt/format.h>

#include <bit>

#include "util/text_form.h"

namespace nimbo::tessel {
namespace {

// Values up to kSmallMax are one byte, kZero + value. Larger ones are a
// length byte kZero + kSmallMax + n followed by n big-endian bytes.
constexpr int kZero = 136;
constexpr int kSmallMax = 109;
constexpr int kMaxLength = 8;

}  // namespace

std::string EncodeUvarintKey(uint64_t value) {
  if (value <= kSmallMax) return std::string(1, static_cast<char>(kZero + value));
  const int length = (std::bit_width(value) + 7) / 8;
  std::string key(1 + length, '\0');
  key[0] = static_cast<char>(kZero + kSmallMax + length);
  for (int i = length; i > 0; --i, value >>= 8) key[i] = static_cast<char>(value & 0xFF);
  return key;
}

Result<uint64_t> DecodeUvarintKey(std::string_view key) {
  if (key.empty()) return Fail("insufficient bytes to decode uvarint value");
  const int first = static_cast<unsigned char>(key[0]);
  if (first >= kZero && first - kZero <= kSmallMax) return static_cast<uint64_t>(first - kZero);
  // Below kZero no encoding starts; such a byte gives a negative length.
  const int length = first - kZero - kSmallMax;
  if (length < 0 || length > kMaxLength) return Fail(fmt::format("invalid uvarint length of {}", length));
  if (key.size() <= static_cast<size_t>(length)) {
    return Fail("insufficient bytes to decode uvarint value: " + Quote(key));
  }
  uint64_t value = 0;
  for (int i = 1; i <= length; ++i) value = (value << 8) | static_cast<unsigned char>(key[i]);
  return value;
}

}  // namespace nimbo::tessel
