/*
 * Indexes the asset entries twice: a flat map from full path to entry for reading files, and a
 * tree of path components for listing directories. The constructor builds both and stops the
 * program on inconsistent names. read looks up an entry, inflates it and wraps the result. Asset,
 * AssetInfo and AssetWithInfo differ only in which part they return and in the operation their
 * errors name.
 */
#include "explorer/asset_table.h"

#include <fmt/format.h>

#include <algorithm>

#include "explorer/bindata_read.h"

namespace nimbo::explorer {
namespace {

std::string slashed(std::string_view name) {
  std::string out(name);
  // "static\css\app.css" finds "static/css/app.css".
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

// The components of a "/"-separated path; "a//b" keeps its empty component.
std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) {
      // The last component is pushed even when empty: "a/" gives "a" and "", and "" gives one
      // empty component.
      parts.push_back(path.substr(start));
      return parts;
    }
    parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
}

}  // namespace

AssetTable::AssetTable(std::span<const AssetEntry> entries) {
  for (const AssetEntry& entry : entries) {
    // A repeated name stops the program, with the name as the message.
    NIMBO_CHECK_MSG(files_.emplace(entry.name, &entry).second, entry.name);
    bintree* node = &root_;
    for (std::string_view part : components(entry.name)) {
      // An empty component, as in "a//b", or a path that runs through a file node stops the
      // program.
      NIMBO_CHECK_MSG(!part.empty() && node->func == nullptr, entry.name);
      node = &node->children.try_emplace(std::string(part)).first->second;
    }
    // A name that is a directory of an earlier name also stops the program. With the check above,
    // this holds whatever order the entries come in.
    NIMBO_CHECK_MSG(node->children.empty(), entry.name);
    node->func = &entry;
  }
  // All names must share one first component; RootName relies on this when it takes the first
  // child.
  NIMBO_CHECK(root_.children.size() == 1);
}

Result<asset> AssetTable::read(std::string_view operation, std::string_view name) const {
  // A missing name fails without inflating anything, and the error quotes name as given, not the
  // slashed form.
  auto it = files_.find(slashed(name));
  if (it == files_.end()) return Fail(fmt::format("{} {} not found", operation, name));
  const AssetEntry& entry = *it->second;
  auto bytes = bindataRead(entry.gzip, entry.name);
  if (!bytes) {
    return Fail(fmt::format("{} {} can't read by error: {}", operation, name, bytes.error().message()));
  }
  // The mode is always 0644, and the time is entry.modTime in whole seconds.
  return asset{std::move(*bytes),
               bindataFileInfo{std::string(entry.name), entry.size, 0644,
                               std::chrono::sys_seconds(std::chrono::seconds(entry.modTime))}};
}

Result<std::string> AssetTable::Asset(std::string_view name) const {
  NIMBO_ASSIGN_OR_RETURN(auto found, read("Asset", name));
  return std::move(found.bytes);
}

Result<bindataFileInfo> AssetTable::AssetInfo(std::string_view name) const {
  NIMBO_ASSIGN_OR_RETURN(auto found, read("AssetInfo", name));
  return std::move(found.info);
}

Result<asset> AssetTable::AssetWithInfo(std::string_view name) const { return read("Asset", name); }

Result<std::vector<std::string>> AssetTable::AssetDir(std::string_view name) const {
  const bintree* node = &root_;
  // An empty name lists the root, whose only child is RootName.
  if (!name.empty()) {
    const std::string path = slashed(name);
    for (std::string_view part : components(path)) {
      auto child = node->children.find(part);
      if (child == node->children.end()) return Fail(fmt::format("Asset {} not found", name));
      node = &child->second;
    }
  }
  // A file is reported as not found here, the same as a missing path, so callers such as the asset
  // file system can tell directories from files by success alone.
  if (node->func != nullptr) return Fail(fmt::format("Asset {} not found", name));
  std::vector<std::string> names;
  names.reserve(node->children.size());
  for (const auto& [child, _] : node->children) names.push_back(child);
  return names;
}

}  // namespace nimbo::explorer
