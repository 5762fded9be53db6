/*
 * Encodes, decodes, checksums and checks the meta record that pages 0 and 1 hold. EncodePage lays
 * out the same 56 body bytes that Sum hashes and then appends the checksum, so Decode followed by
 * Validate recomputes exactly what was written.
 */
#include "karst/meta.h"

#include "karst/karst_errors.h"

namespace nimbo::karst {
namespace {

// Writes every field except the checksum into the first 56 bytes of `b`, in the order Decode reads
// them back.
void EncodeBody(const Meta& m, uint8_t* b) {
  Store32(b + 0, m.magic);
  Store32(b + 4, m.version);
  Store32(b + 8, m.page_size);
  Store32(b + 12, m.flags);
  Store64(b + 16, m.root.root);
  Store64(b + 24, m.root.sequence);
  Store64(b + 32, m.freelist);
  Store64(b + 40, m.pgid);
  Store64(b + 48, m.txid);
}

uint64_t Fnv1a64(const uint8_t* p, size_t n) {
  uint64_t h = 14695981039346656037ull;
  for (size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 1099511628211ull;
  }
  return h;
}

}  // namespace

Meta Meta::Decode(const uint8_t* b) {
  Meta m;
  m.magic = Load32(b + 0);
  m.version = Load32(b + 4);
  m.page_size = Load32(b + 8);
  m.flags = Load32(b + 12);
  m.root.root = Load64(b + 16);
  m.root.sequence = Load64(b + 24);
  m.freelist = Load64(b + 32);
  m.pgid = Load64(b + 40);
  m.txid = Load64(b + 48);
  m.checksum = Load64(b + 56);
  return m;
}

// The 64-byte buffer is filled only up to offset 56, and only those bytes are hashed, so the
// stored checksum never feeds into itself.
uint64_t Meta::Sum() const {
  uint8_t body[kMetaSize];
  EncodeBody(*this, body);
  return Fnv1a64(body, 56);
}

void Meta::EncodePage(uint8_t* page) {
  // The checksum is taken before the body is encoded, so the copy stored at offset 56 is the
  // current one.
  checksum = Sum();
  WritePageHeader(page, txid % 2, kMetaPage, 0, 0);
  EncodeBody(*this, page + kPageHeaderSize);
  Store64(page + kPageHeaderSize + 56, checksum);
}

Status Meta::Validate(uint64_t file_size) const {
  if (magic != kMagic) return Fail(ErrInvalid());
  if (version != kVersion) return Fail(ErrVersionMismatch());
  // Short-circuiting puts the page_size lower bound before the division below, which therefore
  // never divides by zero. Example: a 40960-byte file with 4096-byte pages allows pgid up to 10.
  if (checksum != 0 && checksum != Sum()) return Fail(ErrChecksum());
  // Any page size that holds a meta is describable; the file's own size
  // bounds it from above (the high-water mark is at least four pages).
  bool sane = page_size >= kMinReadablePageSize && pgid >= 4 && root.root >= 2 && root.root < pgid &&
              (freelist == kNoFreelist || (freelist >= 2 && freelist < pgid)) &&
              pgid <= file_size / page_size;
  if (!sane) return Fail(ErrInvalid());
  return {};
}

}  // namespace nimbo::karst
