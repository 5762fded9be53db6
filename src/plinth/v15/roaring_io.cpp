#include "plinth/v15/roaring_io.h"

#include <fmt/core.h>
#include <roaring/roaring.h>

namespace nimbo::plinth::v15 {

namespace {

// Format constants of the portable serialization.
constexpr uint32_t kCookieNoRuns = 12346;
constexpr size_t kMaxArrayValues = 4096;
constexpr size_t kBitmapBytes = 8192;

void PutLe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void PutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

void AppendPortableBitmap(std::span<const uint32_t> docs, std::vector<uint8_t>* out) {
  // Containers: runs of documents sharing their high 16 bits.
  size_t containers = 0;
  for (size_t i = 0; i < docs.size(); ++containers) {
    const uint32_t key = docs[i] >> 16;
    while (i < docs.size() && docs[i] >> 16 == key) ++i;
  }
  const size_t base = out->size();
  const size_t header = 8 + 4 * containers + 4 * containers;  // cookie, count, keys+cards, offsets
  out->resize(base + header);
  PutLe32(out->data() + base, kCookieNoRuns);
  PutLe32(out->data() + base + 4, static_cast<uint32_t>(containers));
  size_t c = 0;
  for (size_t i = 0; i < docs.size(); ++c) {
    const uint32_t key = docs[i] >> 16;
    size_t j = i;
    while (j < docs.size() && docs[j] >> 16 == key) ++j;
    const size_t card = j - i;
    const size_t offset = out->size() - base;
    PutLe16(out->data() + base + 8 + 4 * c, static_cast<uint16_t>(key));
    PutLe16(out->data() + base + 8 + 4 * c + 2, static_cast<uint16_t>(card - 1));
    PutLe32(out->data() + base + 8 + 4 * containers + 4 * c, static_cast<uint32_t>(offset));
    if (card <= kMaxArrayValues) {
      const size_t at = out->size();
      out->resize(at + 2 * card);
      for (size_t k = 0; k < card; ++k) PutLe16(out->data() + at + 2 * k, static_cast<uint16_t>(docs[i + k]));
    } else {
      const size_t at = out->size();
      out->resize(at + kBitmapBytes, 0);
      uint8_t* bits = out->data() + at;
      for (size_t k = i; k < j; ++k) {
        const uint16_t low = static_cast<uint16_t>(docs[k]);
        bits[low >> 3] |= static_cast<uint8_t>(1u << (low & 7));
      }
    }
    i = j;
  }
}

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
