#pragma once
// A table of files compiled into the program, each stored gzip-compressed
// and inflated afresh on every read (nothing is cached, so the table costs
// only its compressed size). The build generates one table per file tree;
// see asset_tables.h.

#include <chrono>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.h"

namespace nimbo::explorer {

// One file as the build stored it. Generated tables keep their entries and
// bytes in static storage.
struct AssetEntry {
  std::string_view name;  // full path below the table's root, "static/css/app.css"
  std::string_view gzip;  // the compressed content
  int64_t size = 0;       // uncompressed length
  int64_t modTime = 0;    // seconds since the Unix epoch, fixed when the table was built
};

// File information of one asset.
struct bindataFileInfo {
  std::string name;  // the full path
  int64_t size = 0;
  uint32_t mode = 0644;
  std::chrono::sys_seconds modTime{};

  bool IsDir() const { return false; }
};

// One inflated asset; a fresh value on every read.
struct asset {
  std::string bytes;
  bindataFileInfo info;
};

// The flat table of assets by full path plus the directory tree over the
// same paths. Immutable after construction; safe for concurrent use.
class AssetTable {
 public:
  // Borrows `entries`, which must outlive the table.
  // REQUIRES: names are unique, made of non-empty "/"-separated components,
  // all below one common first component (the root's only child), and no
  // name is both a file and a directory of another name.
  explicit AssetTable(std::span<const AssetEntry> entries);
  AssetTable(const AssetTable&) = delete;
  AssetTable& operator=(const AssetTable&) = delete;

  // The uncompressed content of the asset `name` ("\" counts as "/").
  // Errors: "Asset %s not found", "Asset %s can't read by error: %v", with
  // `name` as given.
  Result<std::string> Asset(std::string_view name) const;

  // The file information of the asset `name`. Errors: "AssetInfo %s not
  // found", "AssetInfo %s can't read by error: %v".
  Result<bindataFileInfo> AssetInfo(std::string_view name) const;

  // Content and information from one inflation, with the errors of Asset.
  // For callers that need both, such as the file system over the table.
  Result<asset> AssetWithInfo(std::string_view name) const;

  // The names of the children of directory `name` ("" is the root), sorted.
  // A missing component or a file yields "Asset %s not found".
  Result<std::vector<std::string>> AssetDir(std::string_view name) const;

  // The name of the root's only child, such as "static".
  std::string_view RootName() const { return root_.children.begin()->first; }

 private:
  // A directory node has children and no entry; a file node the reverse.
  struct bintree {
    const AssetEntry* func = nullptr;
    std::map<std::string, bintree, std::less<>> children;
  };

  // Finds `name` in the flat table and inflates it; `operation` names the
  // caller in the error texts.
  Result<asset> read(std::string_view operation, std::string_view name) const;

  std::map<std::string, const AssetEntry*, std::less<>> files_;
  bintree root_;
};

}  // namespace nimbo::explorer
