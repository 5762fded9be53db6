#pragma once
// The on-disk page layout and a bounds-checked view of one page.
//
// Every integer in the file is little-endian. A page starts with a 16-byte
// header (id, flags, count, overflow); a node larger than one page occupies
// `overflow` further consecutive pages. Branch and leaf pages hold an array
// of 16-byte elements after the header, each pointing (relative to its own
// start) at its key, and for leaves the value right after the key.
//
// A PageView never reads outside the bytes it was given: every accessor that
// follows an offset stored in the page checks it first, so a damaged page is
// reported, never followed.

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace nimbo::karst {

static_assert(std::endian::native == std::endian::little,
              "the file format is little-endian and is accessed in place");

using Pgid = uint64_t;
using Txid = uint64_t;

inline constexpr size_t kPageHeaderSize = 16;
inline constexpr size_t kElementSize = 16;  // branch and leaf elements alike
inline constexpr size_t kBucketHeaderSize = 16;
inline constexpr size_t kMetaSize = 64;

inline constexpr uint16_t kBranchPage = 0x01;
inline constexpr uint16_t kLeafPage = 0x02;
inline constexpr uint16_t kMetaPage = 0x04;
inline constexpr uint16_t kFreelistPage = 0x10;

inline constexpr uint32_t kBucketLeafFlag = 0x01;

inline constexpr size_t kMaxKeySize = 32768;
// A node of up to four items is never split, and the position of its last
// key (a 32-bit distance from that key's element) spans the three items
// before it: values stay small enough for that to fit.
inline constexpr size_t kMaxValueSize = (uint64_t{UINT32_MAX} - kElementSize) / 3 - kMaxKeySize;
inline constexpr size_t kMaxElementsPerPage = 65534;
inline constexpr uint16_t kFreelistCountOverflow = 0xFFFF;
inline constexpr Pgid kNoFreelist = 0xFFFFFFFFFFFFFFFFull;

// Page sizes a new file may take: powers of two, large enough that the four
// pages of a new file hold the 4096 bytes an opener reads first.
inline constexpr uint32_t kMinPageSize = 1024;
inline constexpr uint32_t kMaxPageSize = 1u << 20;
// The smallest page an existing file may use: one that holds a meta.
inline constexpr uint32_t kMinReadablePageSize = kPageHeaderSize + kMetaSize;

inline uint16_t Load16(const uint8_t* p) { uint16_t v; std::memcpy(&v, p, 2); return v; }
inline uint32_t Load32(const uint8_t* p) { uint32_t v; std::memcpy(&v, p, 4); return v; }
inline uint64_t Load64(const uint8_t* p) { uint64_t v; std::memcpy(&v, p, 8); return v; }
inline void Store16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
inline void Store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
inline void Store64(uint8_t* p, uint64_t v) { std::memcpy(p, &v, 8); }

// Writes a page header.
inline void WritePageHeader(uint8_t* p, Pgid id, uint16_t flags, uint16_t count, uint32_t overflow) {
  Store64(p, id);
  Store16(p + 8, flags);
  Store16(p + 10, count);
  Store32(p + 12, overflow);
}

// One leaf element as read from a page.
struct LeafElement {
  uint32_t flags = 0;
  std::string_view key;
  std::string_view value;
};

// One branch element as read from a page.
struct BranchElement {
  std::string_view key;
  Pgid child = 0;
};

// A borrowed view of a page (or of the whole run of an overflowing page, or
// of an inline bucket's page inside a leaf value). `size` is the number of
// bytes the page may use; the view does not own them.
class PageView {
 public:
  PageView() = default;
  PageView(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  // An inline bucket's leaf, whose header flags are not used.
  static PageView InlineLeaf(const uint8_t* data, size_t size) {
    PageView v(data, size);
    v.inline_leaf_ = true;
    return v;
  }

  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  bool valid() const { return data_ != nullptr; }

  Pgid id() const { return Load64(data_); }
  uint16_t flags() const { return Load16(data_ + 8); }
  uint16_t count() const { return Load16(data_ + 10); }
  uint32_t overflow() const { return Load32(data_ + 12); }
  bool is_leaf() const { return inline_leaf_ || (flags() & kLeafPage) != 0; }
  bool inline_leaf() const { return inline_leaf_; }

  // Whether the header and the element array fit, and the page is exactly
  // one of branch or leaf. Elements are checked one by one as they are read.
  bool NodeHeaderFits() const {
    if (size_ < kPageHeaderSize) return false;
    uint16_t f = flags() & (kBranchPage | kLeafPage);
    if (!inline_leaf_ && f != kBranchPage && f != kLeafPage) return false;
    return kPageHeaderSize + size_t{count()} * kElementSize <= size_;
  }

  // Reads element `i` (< count(), header already checked). False when the
  // element points outside the page or has an empty key.
  bool Leaf(size_t i, LeafElement* out) const {
    const uint8_t* e = data_ + kPageHeaderSize + i * kElementSize;
    uint64_t start = kPageHeaderSize + i * kElementSize + uint64_t{Load32(e + 4)};
    uint64_t ksize = Load32(e + 8);
    uint64_t vsize = Load32(e + 12);
    if (ksize == 0 || start + ksize + vsize > size_) return false;
    out->flags = Load32(e);
    out->key = std::string_view(reinterpret_cast<const char*>(data_ + start), ksize);
    out->value = std::string_view(reinterpret_cast<const char*>(data_ + start + ksize), vsize);
    return true;
  }
  bool Branch(size_t i, BranchElement* out) const {
    const uint8_t* e = data_ + kPageHeaderSize + i * kElementSize;
    uint64_t start = kPageHeaderSize + i * kElementSize + uint64_t{Load32(e)};
    uint64_t ksize = Load32(e + 4);
    if (ksize == 0 || start + ksize > size_) return false;
    out->key = std::string_view(reinterpret_cast<const char*>(data_ + start), ksize);
    out->child = Load64(e + 8);
    return true;
  }
  // Key of element `i` of a branch or leaf page; empty when damaged.
  std::string_view Key(size_t i) const {
    if (is_leaf()) {
      LeafElement e;
      return Leaf(i, &e) ? e.key : std::string_view();
    }
    BranchElement e;
    return Branch(i, &e) ? e.key : std::string_view();
  }

 private:
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  bool inline_leaf_ = false;
};

// The 16-byte header stored at the front of a nested bucket's value.
struct BucketHeader {
  Pgid root = 0;  // 0: the bucket is inline, its leaf follows the header
  uint64_t sequence = 0;
};

inline BucketHeader ReadBucketHeader(std::string_view value) {
  auto p = reinterpret_cast<const uint8_t*>(value.data());
  return BucketHeader{Load64(p), Load64(p + 8)};
}
inline void WriteBucketHeader(uint8_t* p, const BucketHeader& h) {
  Store64(p, h.root);
  Store64(p + 8, h.sequence);
}

}  // namespace nimbo::karst
