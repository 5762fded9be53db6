/*
 * Registers each subdirectory of the data directory as an index under its entry name, and at
 * shutdown unregisters and closes every registered index. readDir lists the entries in name order,
 * each with its own type, so a symlink to a directory counts as a file. OpenIndexes logs and skips
 * files and directories that fail to open, failing only when the directory itself cannot be read.
 * CloseIndexes takes each index out of the registry before closing it.
 */
#include "explorer/open_indexes.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "http/index_registry.h"
#include "nimbo/index_impl.h"
#include "util/log.h"

namespace nimbo::explorer {
namespace {

struct Entry {
  std::string name;
  bool isDir;
};

Result<std::vector<Entry>> readDir(const std::string& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return Fail("open " + dir + ": " + std::strerror(errno));
  std::vector<Entry> entries;
  while (dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    // The entry's own type: a link to a directory is not a directory.
    const auto status = std::filesystem::symlink_status(std::filesystem::path(dir) / name);
    entries.push_back({name, std::filesystem::is_directory(status)});
  }
  ::closedir(d);
  // Sorting makes the registration order and the log lines the same on every start.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return entries;
}

}  // namespace

Status OpenIndexes(const std::string& dataDir) {
  NIMBO_ASSIGN_OR_RETURN(auto entries, readDir(dataDir));
  for (const auto& entry : entries) {
    const std::string path = dataDir + "/" + entry.name;
    if (!entry.isDir) {
      Logf("not registering {}, skipping", path);
      continue;
    }
    auto index = IndexImpl::Open(path, {});
    if (!index) {
      Logf("error opening index {}: {}", path, index.error().message());
      continue;
    }
    Logf("registered index: {}", entry.name);
    // Registered first and named afterwards; the registry keeps its own shared reference.
    std::shared_ptr<Index> shared(std::move(*index));
    http::RegisterIndexName(entry.name, shared);
    shared->SetName(entry.name);
  }
  return {};
}

void CloseIndexes() {
  for (const std::string& name : http::IndexNames()) {
    const std::shared_ptr<Index> index = http::UnregisterIndexByName(name);
    // A name that no longer maps to an index is skipped.
    if (index == nullptr) continue;
    // A failed close is logged and the remaining indexes are still closed.
    if (auto closed = index->Close(); !closed) {
      Logf("error closing index {}: {}", name, closed.error().message());
    }
  }
}

}  // namespace nimbo::explorer
