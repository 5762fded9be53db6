/*
 * Keeps one process-wide registry of segment plugins, built on first use and only read afterwards.
 * The table owns each plugin and indexes it by type name and then by version in ordered maps,
 * which keeps the supported lists ascending. The plinth plugin is the only one registered and is
 * also the default.
 */
#include "index/tessel/segment_plugins.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <map>
#include <memory>

#include "plinth/v15/plugin.h"

namespace nimbo::tessel {
namespace {

// `owned` keeps the plugins alive, and `byType` and `defaultPlugin` point into it without owning.
// The transparent comparator lets find() take a string_view without building a std::string.
struct PluginTable {
  std::vector<std::unique_ptr<segment::SegmentPlugin>> owned;
  std::map<std::string, std::map<uint32_t, segment::SegmentPlugin*>, std::less<>> byType;
  segment::SegmentPlugin* defaultPlugin = nullptr;

  segment::SegmentPlugin* Add(std::unique_ptr<segment::SegmentPlugin> plugin) {
    segment::SegmentPlugin* p = owned.emplace_back(std::move(plugin)).get();
    // A repeated type and version replaces the earlier pointer in byType, and the earlier plugin
    // stays in owned but can no longer be found.
    byType[std::string(p->Type())][p->Version()] = p;
    return p;
  }
};

const PluginTable& table() {
  // A function-local static is initialized exactly once, even when first calls race, so no caller
  // sees a half-built table.
  static const PluginTable instance = [] {
    PluginTable t;
    t.defaultPlugin = t.Add(std::make_unique<plinth::v15::PlinthPlugin>());
    return t;
  }();
  return instance;
}

}  // namespace

std::vector<std::string> SupportedSegmentTypes() {
  std::vector<std::string> types;
  for (const auto& [type, versions] : table().byType) types.push_back(type);
  return types;
}

std::vector<uint32_t> SupportedSegmentTypeVersions(std::string_view type) {
  std::vector<uint32_t> versions;
  const auto& byType = table().byType;
  if (auto it = byType.find(type); it != byType.end()) {
    for (const auto& [version, plugin] : it->second) versions.push_back(version);
  }
  return versions;
}

segment::SegmentPlugin& DefaultSegmentPlugin() { return *table().defaultPlugin; }

Result<segment::SegmentPlugin*> SegmentPluginFor(std::string_view type, uint32_t version) {
  const auto& byType = table().byType;
  const auto it = byType.find(type);
  if (it == byType.end()) {
    return Fail(fmt::format("unsupported segment type: {}, supported: [{}]", type,
                            fmt::join(SupportedSegmentTypes(), " ")));
  }
  // A known type with an unknown version fails with its versions listed, e.g. version 9 against
  // versions 1 and 2 gives "supported: [1 2]".
  if (auto found = it->second.find(version); found != it->second.end()) return found->second;
  return Fail(fmt::format("unsupported version {} for segment type: {}, supported: [{}]", version, type,
                          fmt::join(SupportedSegmentTypeVersions(type), " ")));
}

}  // namespace nimbo::tessel
