#pragma once
// The meta record kept in pages 0 and 1. A commit becomes durable when its
// meta, checksummed with 64-bit FNV-1a, lands in page (txid % 2); a torn or
// damaged meta leaves the other one current.

#include <cstdint>

#include "karst/page.h"
#include "util/error.h"

namespace nimbo::karst {

inline constexpr uint32_t kMagic = 0xED0CDAED;
inline constexpr uint32_t kVersion = 2;

struct Meta {
  uint32_t magic = kMagic;
  uint32_t version = kVersion;
  uint32_t page_size = 0;
  uint32_t flags = 0;
  BucketHeader root;
  Pgid freelist = kNoFreelist;
  Pgid pgid = 0;  // high-water mark: every page number is below it
  Txid txid = 0;
  uint64_t checksum = 0;

  // Reads the 64 bytes that follow a page header.
  static Meta Decode(const uint8_t* body);
  // Writes the whole meta page (header and body) into `page`, computing the
  // checksum; the page id is txid % 2.
  void EncodePage(uint8_t* page);
  // FNV-1a over the 56 bytes before the checksum.
  uint64_t Sum() const;

  // "invalid database", "version mismatch" or "checksum error" per the
  // format; beyond that, fields that would send readers outside the file
  // (a page too small for a meta, a root or free list at or above the
  // high-water mark, a high-water mark past `file_size`) make the meta
  // invalid too.
  Status Validate(uint64_t file_size) const;
};

}  // namespace nimbo::karst
