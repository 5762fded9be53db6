#pragma once
// Writes a finished segment to a file: its data, then its footer with the
// CRC continued from the data's, then flushes the file to stable storage.
// Persisting an in-memory segment and finishing nothing else share this.

#include <cstdint>
#include <span>
#include <string>

#include "plinth/v15/footer.h"
#include "util/error.h"

namespace nimbo::plinth::v15 {

// Creates (or truncates) `path` with mode 0600 and writes `data` followed
// by the footer of `layout` with the CRC continued from `data_crc` (the
// CRC-32 of `data`).
// On any failure the file is closed and removed, and the error returned:
// a failed persist leaves nothing behind. Syncing the directory, so that
// the new name survives a crash, is left to the caller, which usually
// creates several files in it.
Status WriteSegmentFile(const std::string& path, std::span<const uint8_t> data, uint32_t data_crc,
                        const SegmentLayout& layout);

}  // namespace nimbo::plinth::v15
