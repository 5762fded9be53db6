#pragma once
// File-system operations with errors as values and the durability rules of
// the system: data written for good is flushed, and the directory that
// holds a new name is synced so the name survives a crash.

#include <string>
#include <string_view>

#include "util/error.h"

namespace nimbo {

// errno-style outcome of a failed call, for callers that map specific
// failures (a missing path, an existing file) to their own errors.
struct IoError {
  int errnum = 0;
  std::string message;  // "open <path>: <reason>"
};
template <typename T>
using IoResult = std::expected<T, IoError>;

IoResult<std::string> ReadFile(const std::string& path);
// Creates `path` exclusively (fails with EEXIST if it exists) with `mode`
// before the process's creation mask, writes `data`, flushes it and syncs
// the directory.
IoResult<void> WriteNewFile(const std::string& path, std::string_view data, unsigned mode);
// Creates the directory and missing parents with `mode`. An existing
// directory is success; an existing non-directory fails with EEXIST.
IoResult<void> MakeDirs(const std::string& path, unsigned mode);
// Removes the path and everything below it; a missing path is success.
IoResult<void> RemoveAll(const std::string& path);
IoResult<void> SyncDir(const std::string& path);

bool IsDirectory(const std::string& path);

}  // namespace nimbo
