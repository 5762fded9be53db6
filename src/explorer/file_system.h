#pragma once
// The read-only file tree behind the static file server: either an embedded
// asset table or a directory on disk.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.h"

namespace nimbo::explorer {

class AssetTable;

struct DirEntry {
  std::string name;
  bool isDir = false;
};

// One opened file or directory, read whole: files are small web resources,
// and the response body holds the content anyway.
struct OpenedFile {
  std::string name;  // the last path element
  bool isDir = false;
  std::optional<std::chrono::sys_seconds> modTime;  // absent when unknown
  std::string content;             // files only
  std::vector<DirEntry> entries;   // directories only, in no particular order
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens `name`, a clean rooted path ("/", "/css/app.css"). A missing file
  // gives the error "file does not exist" (see IsNotExist); other failures
  // carry their own text. Safe for concurrent use.
  virtual Result<OpenedFile> Open(std::string_view name) const = 0;
};

// The error of Open for a path that names nothing.
Error FileDoesNotExist();
bool IsNotExist(const Error& error);

// Serves `table` below its root's only child ("static/..." is opened as
// "/..."). Borrows `table`, which must outlive the file system.
std::unique_ptr<FileSystem> NewAssetFileSystem(const AssetTable& table);

// Serves the directory `dir` on disk; nothing above it can be named.
// Symbolic links inside it are followed.
std::unique_ptr<FileSystem> NewDirFileSystem(std::string dir);

}  // namespace nimbo::explorer
