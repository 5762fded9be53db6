#pragma once
// The 44 bytes that end a segment file: where the sections begin, the chunk
// mode, the format version and the CRC-32 of every byte before the CRC.
// All fields are big-endian.
//
//   numDocs u64 | storedIndexOffset u64 | fieldsIndexOffset u64 |
//   docValueOffset u64 | chunkMode u32 | version u32 | crc u32

#include <array>
#include <cstdint>
#include <span>

#include "plinth/v15/encoding.h"
#include "util/error.h"

namespace nimbo::plinth::v15 {

inline constexpr uint32_t kVersion = 15;
inline constexpr size_t kFooterSize = 44;
// Code of the "unsupported version" error, which callers pass on as it is
// (the engine picks the reader by version).
inline constexpr int kCodeUnsupportedVersion = 8301;

// Where the sections of a segment are and how its postings are chunked.
// An in-memory segment keeps these beside its bytes; a file carries them in
// its footer.
struct SegmentLayout {
  uint64_t numDocs = 0;
  uint64_t storedIndexOffset = 0;
  uint64_t fieldsIndexOffset = 0;
  uint64_t docValueOffset = 0;  // kAbsent for merged segments without documents
  uint32_t chunkMode = 0;
};

// The footer's values: the layout, then the format version and the CRC.
struct Footer {
  SegmentLayout layout;
  uint32_t version = kVersion;
  uint32_t crc = 0;
};

// The footer's bytes for a segment whose preceding bytes have CRC
// `data_crc`. The CRC field is computed here, continuing `data_crc` over
// the first 40 footer bytes; `footer.crc` is ignored.
std::array<uint8_t, kFooterSize> EncodeFooter(const Footer& footer, uint32_t data_crc);

// Reads and checks the footer at the end of `file`, the whole segment file.
// Fails on a file too short to hold one, on a version other than 15
// ("unsupported version %d != %d"), and on section offsets that do not fit
// the bytes before the footer in their order. The CRC is returned, not
// verified: see VerifyCrc. The chunk mode is checked when postings are read.
Result<Footer> ReadFooter(std::span<const uint8_t> file);

// Recomputes the CRC of `file` and compares it with the footer's.
Status VerifyCrc(std::span<const uint8_t> file);

}  // namespace nimbo::plinth::v15
