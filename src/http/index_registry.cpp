#include "http/index_registry.h"

#include <fmt/core.h>

#include <map>
#include <mutex>
#include <shared_mutex>

namespace nimbo::http {
namespace {

struct Registry {
  std::shared_mutex mutex;
  std::map<std::string, std::shared_ptr<Index>, std::less<>> indexes;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

}  // namespace

void RegisterIndexName(const std::string& name, std::shared_ptr<Index> index) {
  Registry& r = registry();
  std::unique_lock lock(r.mutex);
  r.indexes.insert_or_assign(name, std::move(index));
}

std::shared_ptr<Index> UnregisterIndexByName(std::string_view name) {
  Registry& r = registry();
  std::unique_lock lock(r.mutex);
  auto it = r.indexes.find(name);
  if (it == r.indexes.end()) return nullptr;
  auto index = std::move(it->second);
  r.indexes.erase(it);
  return index;
}

std::shared_ptr<Index> IndexByName(std::string_view name) {
  Registry& r = registry();
  std::shared_lock lock(r.mutex);
  auto it = r.indexes.find(name);
  return it == r.indexes.end() ? nullptr : it->second;
}

std::vector<std::string> IndexNames() {
  Registry& r = registry();
  std::shared_lock lock(r.mutex);
  std::vector<std::string> names;
  names.reserve(r.indexes.size());
  for (const auto& [name, index] : r.indexes) names.push_back(name);
  return names;
}

Status UpdateAlias(const std::string& alias, const std::vector<std::string>& add,
                   const std::vector<std::string>& remove) {
  Registry& r = registry();
  std::unique_lock lock(r.mutex);
  auto resolve = [&](const std::vector<std::string>& names) -> Status {
    for (const auto& name : names) {
      if (!r.indexes.contains(name)) return Fail(fmt::format("index named '{}' does not exist", name));
    }
    return {};
  };
  // Every registered entry is a real index as long as aliases cannot be
  // created, so an existing name is never an alias.
  if (r.indexes.contains(alias)) return Fail(fmt::format("'{}' is not an alias", alias));
  if (!remove.empty()) return Fail("cannot remove indexes from a new alias");
  NIMBO_RETURN_IF_ERROR(resolve(add));
  return Fail("index aliases are not supported by this server yet");
}

}  // namespace nimbo::http
