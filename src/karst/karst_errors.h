#pragma once
// The store's error values. Each carries the exact message callers see and a
// code from ErrorCode, so callers test `error.HasCode(ErrorCode::kTxClosed)`
// instead of comparing texts.

#include <string_view>

#include "util/error.h"

namespace nimbo::karst {

enum ErrorCode : int {
  kDatabaseNotOpen = 1100,
  kDatabaseOpen,
  kInvalid,
  kVersionMismatch,
  kChecksum,
  kTimeout,
  kTxNotWritable,
  kTxClosed,
  kDatabaseReadOnly,
  kBucketNotFound,
  kBucketExists,
  kBucketNameRequired,
  kKeyRequired,
  kKeyTooLarge,
  kValueTooLarge,
  kIncompatibleValue,
  kFileSizeTooSmall,
  kMmapTooLarge,
  kMmapAllocate,
  kMmapStat,
  kFileSync,
  kFileClose,
  kIo,
  // A page that cannot belong to a well-formed file: reads stop there
  // instead of following it.
  kDamagedPage,
};

// The fixed-text errors.
Error ErrDatabaseNotOpen();
Error ErrDatabaseOpen();
Error ErrInvalid();
Error ErrVersionMismatch();
Error ErrChecksum();
Error ErrTimeout();
Error ErrTxNotWritable();
Error ErrTxClosed();
Error ErrDatabaseReadOnly();
Error ErrBucketNotFound();
Error ErrBucketExists();
Error ErrBucketNameRequired();
Error ErrKeyRequired();
Error ErrKeyTooLarge();
Error ErrValueTooLarge();
Error ErrIncompatibleValue();
Error ErrFileSizeTooSmall();
Error ErrMmapTooLarge();

// The errors that print their cause.
Error ErrMmapAllocate(std::string_view cause);
Error ErrMmapStat(std::string_view cause);
Error ErrFileSync(std::string_view cause);
Error ErrFileClose(std::string_view cause);
// A failed system call other than those above: "<what>: <strerror(err)>".
Error ErrIo(std::string_view what, int err);
// "damaged page <id>: <what>".
Error ErrDamagedPage(uint64_t id, std::string_view what);

}  // namespace nimbo::karst
