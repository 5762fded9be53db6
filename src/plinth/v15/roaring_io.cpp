#include "plinth/v15/roaring_io.h"

#include <fmt/core.h>
#include <roaring/roaring.h>

#include <bit>
#include <optional>
#include <string_view>

namespace nimbo::plinth::v15 {

namespace {

// Format constants of the portable serialization.
constexpr uint32_t kCookieNoRuns = 12346;
constexpr uint32_t kCookieRuns = 12347;
constexpr size_t kMaxArrayValues = 4096;
constexpr size_t kBitmapBytes = 8192;
constexpr size_t kMaxContainers = size_t{1} << 16;
// With runs, offsets are written only from this many containers on.
constexpr size_t kRunsOffsetThreshold = 4;

void PutLe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void PutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

uint64_t Le64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

Error BadBitmap(std::string_view why) { return Error(fmt::format("error loading roaring bitmap: {}", why)); }

// Check one container and append its values to `out` unless it is null;
// `high` is its key shifted into place. Each returns the container's
// highest low 16 bits plus one (0 when it holds nothing), or none when the
// container is malformed, having then appended part of it.
std::optional<uint32_t> WalkArray(const uint8_t* p, size_t card, uint32_t high, std::vector<uint32_t>* out) {
  uint32_t prev = 0;
  for (size_t k = 0; k < card; ++k) {
    const uint32_t low = Le16(p + 2 * k);
    if (k > 0 && low <= prev) return std::nullopt;
    if (out != nullptr) out->push_back(high | low);
    prev = low;
  }
  return prev + 1;
}

std::optional<uint32_t> WalkBits(const uint8_t* p, size_t card, uint32_t high, std::vector<uint32_t>* out) {
  size_t seen = 0;
  uint32_t end = 0;
  for (uint32_t w = 0; w < kBitmapBytes / 8; ++w) {
    uint64_t word = Le64(p + 8 * w);
    if (word == 0) continue;
    seen += static_cast<size_t>(std::popcount(word));
    if (seen > card) return std::nullopt;
    end = w * 64 + 64 - static_cast<uint32_t>(std::countl_zero(word));
    if (out == nullptr) continue;
    while (word != 0) {
      out->push_back(high | (w * 64 + static_cast<uint32_t>(std::countr_zero(word))));
      word &= word - 1;
    }
  }
  if (seen != card) return std::nullopt;
  return end;
}

// Runs must ascend without touching and stay inside the container: the
// library's own reading takes runs past 0xFFFF, which its later conversion
// to a bitmap container writes beyond the container's block.
std::optional<uint32_t> WalkRuns(const uint8_t* p, size_t runs, uint32_t high, std::vector<uint32_t>* out) {
  uint32_t next_free = 0;  // lowest value the next run may start at
  for (size_t r = 0; r < runs; ++r) {
    const uint32_t start = Le16(p + 4 * r);
    const uint32_t last = start + Le16(p + 4 * r + 2);
    if (start < next_free || last > 0xFFFF) return std::nullopt;
    if (out != nullptr) {
      for (uint32_t v = start; v <= last; ++v) out->push_back(high | v);
    }
    next_free = last + 1;
  }
  return next_free;
}

// Walks one serialization in `bytes`, checking every container (and that
// every value is below `limit`), appending the values to `out` unless it is
// null.
Status WalkPortableBitmap(std::span<const uint8_t> bytes, uint64_t limit, std::vector<uint32_t>* out) {
  const uint8_t* const p = bytes.data();
  const size_t size = bytes.size();
  size_t pos = 0;
  auto has = [&](size_t n) { return n <= size - pos; };
  if (!has(4)) return Fail(BadBitmap("no cookie"));
  const uint32_t cookie = Le32(p);
  pos = 4;
  size_t containers = 0;
  const uint8_t* run_flags = nullptr;
  if ((cookie & 0xFFFF) == kCookieRuns) {
    containers = (cookie >> 16) + 1;
    const size_t flag_bytes = (containers + 7) / 8;
    if (!has(flag_bytes)) return Fail(BadBitmap("run flags past the end"));
    run_flags = p + pos;
    pos += flag_bytes;
  } else if (cookie == kCookieNoRuns) {
    if (!has(4)) return Fail(BadBitmap("no container count"));
    containers = Le32(p + pos);
    pos += 4;
    if (containers > kMaxContainers) return Fail(BadBitmap("too many containers"));
  } else {
    return Fail(BadBitmap(fmt::format("unknown cookie {}", cookie)));
  }
  if (!has(4 * containers)) return Fail(BadBitmap("container headers past the end"));
  const uint8_t* const headers = p + pos;
  pos += 4 * containers;
  // The offsets only serve random access: the containers follow in order.
  if (run_flags == nullptr || containers >= kRunsOffsetThreshold) {
    if (!has(4 * containers)) return Fail(BadBitmap("container offsets past the end"));
    pos += 4 * containers;
  }
  for (size_t c = 0; c < containers; ++c) {
    const uint32_t key = Le16(headers + 4 * c);
    const size_t card = size_t{Le16(headers + 4 * c + 2)} + 1;
    if (c > 0 && key <= Le16(headers + 4 * (c - 1))) return Fail(BadBitmap("containers out of order"));
    const uint32_t high = key << 16;
    std::optional<uint32_t> end;
    if (run_flags != nullptr && (run_flags[c / 8] >> (c % 8) & 1) != 0) {
      if (!has(2)) return Fail(BadBitmap("run count past the end"));
      const size_t runs = Le16(p + pos);
      pos += 2;
      if (!has(4 * runs)) return Fail(BadBitmap("runs past the end"));
      end = WalkRuns(p + pos, runs, high, out);
      pos += 4 * runs;
    } else if (card > kMaxArrayValues) {
      if (!has(kBitmapBytes)) return Fail(BadBitmap("bitmap container past the end"));
      end = WalkBits(p + pos, card, high, out);
      pos += kBitmapBytes;
    } else {
      if (!has(2 * card)) return Fail(BadBitmap("array container past the end"));
      end = WalkArray(p + pos, card, high, out);
      pos += 2 * card;
    }
    if (!end) return Fail(BadBitmap(fmt::format("malformed container {}", c)));
    if (*end > 0 && (high | (*end - 1)) >= limit) {
      return Fail(BadBitmap(fmt::format("value {} not below {}", high | (*end - 1), limit)));
    }
  }
  if (pos != size) return Fail(BadBitmap(fmt::format("{} bytes do not hold one bitmap", size)));
  return {};
}

// One past the last document of the container that docs[i] starts: the
// rest of the list when the last document shares its high bits (they
// ascend), which holds for nearly every list, since a segment rarely has
// 2^16 documents.
size_t ContainerEnd(std::span<const uint32_t> docs, size_t i) {
  const uint32_t key = docs[i] >> 16;
  if (docs.back() >> 16 == key) return docs.size();
  size_t j = i + 1;
  while (docs[j] >> 16 == key) ++j;  // stops at the latest on the last document
  return j;
}

size_t ContainerBytes(size_t card) { return card <= kMaxArrayValues ? 2 * card : kBitmapBytes; }

struct BitmapLayout {
  size_t containers = 0;
  size_t bytes = 8;  // cookie and container count
};

BitmapLayout LayoutOf(std::span<const uint32_t> docs) {
  BitmapLayout layout;
  for (size_t i = 0; i < docs.size(); ++layout.containers) {
    const size_t j = ContainerEnd(docs, i);
    layout.bytes += 4 + 4 + ContainerBytes(j - i);  // key and cardinality, offset, values
    i = j;
  }
  return layout;
}

}  // namespace

size_t PortableBitmapSize(std::span<const uint32_t> docs) { return LayoutOf(docs).bytes; }

void AppendPortableBitmap(std::span<const uint32_t> docs, std::vector<uint8_t>* out) {
  // Containers are runs of documents sharing their high 16 bits. The output
  // grows once, zero-filled as bitmap containers need.
  const BitmapLayout layout = LayoutOf(docs);
  const size_t base = out->size();
  out->resize(base + layout.bytes);
  uint8_t* bytes = out->data() + base;
  PutLe32(bytes, kCookieNoRuns);
  PutLe32(bytes + 4, static_cast<uint32_t>(layout.containers));
  size_t offset = 8 + 4 * layout.containers + 4 * layout.containers;  // cookie, count, keys+cards, offsets
  size_t c = 0;
  for (size_t i = 0; i < docs.size(); ++c) {
    const size_t j = ContainerEnd(docs, i);
    const size_t card = j - i;
    PutLe16(bytes + 8 + 4 * c, static_cast<uint16_t>(docs[i] >> 16));
    PutLe16(bytes + 8 + 4 * c + 2, static_cast<uint16_t>(card - 1));
    PutLe32(bytes + 8 + 4 * layout.containers + 4 * c, static_cast<uint32_t>(offset));
    uint8_t* container = bytes + offset;
    if (card <= kMaxArrayValues) {
      for (size_t k = 0; k < card; ++k) PutLe16(container + 2 * k, static_cast<uint16_t>(docs[i + k]));
    } else {
      for (size_t k = i; k < j; ++k) {
        const uint16_t low = static_cast<uint16_t>(docs[k]);
        container[low >> 3] |= static_cast<uint8_t>(1u << (low & 7));
      }
    }
    offset += ContainerBytes(card);
    i = j;
  }
}

Status ReadPortableBitmap(std::span<const uint8_t> bytes, uint64_t limit, Roaring* out) {
  // The library's reading checks the layout but not every container: the
  // walk refuses what it lets through first.
  NIMBO_RETURN_IF_ERROR(WalkPortableBitmap(bytes, limit, nullptr));
  roaring_bitmap_t* r = roaring_bitmap_portable_deserialize_safe(reinterpret_cast<const char*>(bytes.data()),
                                                                 bytes.size());
  if (r == nullptr) return Fail(BadBitmap("invalid serialization"));
  *out = Roaring(r);
  return {};
}

Status AppendPortableBitmapValues(std::span<const uint8_t> bytes, uint64_t limit, std::vector<uint32_t>* out) {
  return WalkPortableBitmap(bytes, limit, out);
}

}  // namespace nimbo::plinth::v15
