/*
 * Builds each of the store's errors from a fixed message and its ErrorCode, so every place that
 * fails the same way yields the same text and code. The fixed ones take no arguments; the rest put
 * their cause into the message with fmt.
 */
#include "karst/karst_errors.h"

#include <fmt/core.h>

#include <cstring>
#include <string>

namespace nimbo::karst {

Error ErrDatabaseNotOpen() { return Error("database not open", kDatabaseNotOpen); }
Error ErrDatabaseOpen() { return Error("database already open", kDatabaseOpen); }
Error ErrInvalid() { return Error("invalid database", kInvalid); }
Error ErrVersionMismatch() { return Error("version mismatch", kVersionMismatch); }
Error ErrChecksum() { return Error("checksum error", kChecksum); }
Error ErrTimeout() { return Error("timeout", kTimeout); }
Error ErrTxNotWritable() { return Error("tx not writable", kTxNotWritable); }
Error ErrTxClosed() { return Error("tx closed", kTxClosed); }
Error ErrDatabaseReadOnly() { return Error("database is in read-only mode", kDatabaseReadOnly); }
Error ErrBucketNotFound() { return Error("bucket not found", kBucketNotFound); }
Error ErrBucketExists() { return Error("bucket already exists", kBucketExists); }
Error ErrBucketNameRequired() { return Error("bucket name required", kBucketNameRequired); }
Error ErrKeyRequired() { return Error("key required", kKeyRequired); }
Error ErrKeyTooLarge() { return Error("key too large", kKeyTooLarge); }
Error ErrValueTooLarge() { return Error("value too large", kValueTooLarge); }
Error ErrIncompatibleValue() { return Error("incompatible value", kIncompatibleValue); }
Error ErrFileSizeTooSmall() { return Error("file size too small", kFileSizeTooSmall); }
Error ErrMmapTooLarge() { return Error("mmap too large", kMmapTooLarge); }

// The cause follows the fixed prefix after a colon: ErrMmapAllocate("no space") reads "mmap
// allocate error: no space".
Error ErrMmapAllocate(std::string_view cause) {
  return Error(fmt::format("mmap allocate error: {}", cause), kMmapAllocate);
}
Error ErrMmapStat(std::string_view cause) {
  return Error(fmt::format("mmap stat error: {}", cause), kMmapStat);
}
Error ErrFileSync(std::string_view cause) {
  return Error(fmt::format("file sync error: {}", cause), kFileSync);
}
Error ErrFileClose(std::string_view cause) {
  return Error(fmt::format("db file close: {}", cause), kFileClose);
}
// err is an errno value that std::strerror turns into the system's text, so ErrIo("open", ENOENT)
// reads "open: " followed by that text.
Error ErrIo(std::string_view what, int err) {
  return Error(fmt::format("{}: {}", what, std::strerror(err)), kIo);
}
// The page number prints in decimal: ErrDamagedPage(7, "page freed twice") reads "damaged page 7:
// page freed twice".
Error ErrDamagedPage(uint64_t id, std::string_view what) {
  return Error(fmt::format("damaged page {}: {}", id, what), kDamagedPage);
}

}  // namespace nimbo::karst
