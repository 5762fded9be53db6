/*
 * The registry lives in a function-local static that is built on first use and guarded by a
 * shared_mutex. Lookups and listing take a shared lock, while registering, unregistering and alias
 * updates take an exclusive one. Entries are shared_ptrs, so removing one only drops the map's
 * reference. Alias updates resolve their members and check for cycles under the same exclusive
 * lock, so the map cannot change between those checks and the swap.
 */
#include "http/index_registry.h"

#include <fmt/core.h>

#include <map>
#include <mutex>
#include <shared_mutex>

#include "nimbo/index_alias.h"

namespace nimbo::http {
namespace {

struct Registry {
  std::shared_mutex mutex;
  // The transparent comparator std::less<> lets find take a string_view without building a
  // std::string.
  std::map<std::string, std::shared_ptr<Index>, std::less<>> indexes;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

// Whether `index` is `target` or holds it through any depth of aliases.
bool reaches(const std::shared_ptr<Index>& index, const Index* target) {
  // Recursion stops at anything that is not an alias. Once a match is found, the || skips the
  // walks of the remaining members.
  if (index.get() == target) return true;
  const auto* alias = dynamic_cast<const IndexAlias*>(index.get());
  if (alias == nullptr) return false;
  bool found = false;
  alias->VisitIndexes([&](const std::shared_ptr<Index>& member) { found = found || reaches(member, target); });
  return found;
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
  // std::map iterates in key order, so the names come out sorted by byte value.
  for (const auto& [name, index] : r.indexes) names.push_back(name);
  return names;
}

Status UpdateAlias(const std::string& alias, const std::vector<std::string>& add,
                   const std::vector<std::string>& remove) {
  Registry& r = registry();
  std::unique_lock lock(r.mutex);
  auto resolve = [&](const std::vector<std::string>& names) -> Result<std::vector<std::shared_ptr<Index>>> {
    std::vector<std::shared_ptr<Index>> indexes;
    indexes.reserve(names.size());
    for (const auto& name : names) {
      auto it = r.indexes.find(name);
      if (it == r.indexes.end()) return Fail(fmt::format("index named '{}' does not exist", name));
      indexes.push_back(it->second);
    }
    return indexes;
  };
  // An existing name must be an alias. Both lists are resolved before anything changes, so an
  // unknown name leaves the alias untouched.
  if (auto existing = r.indexes.find(alias); existing != r.indexes.end()) {
    auto* changed = dynamic_cast<IndexAlias*>(existing->second.get());
    if (changed == nullptr) return Fail(fmt::format("'{}' is not an alias", alias));
    NIMBO_ASSIGN_OR_RETURN(const auto added, resolve(add));
    NIMBO_ASSIGN_OR_RETURN(const auto removed, resolve(remove));
    // An alias inside itself would search itself without end.
    for (size_t i = 0; i < added.size(); ++i) {
      // For example, if alias B already holds A, adding B to A finds A inside B and fails, naming
      // B.
      if (reaches(added[i], changed)) return Fail(fmt::format("alias '{}' cannot contain itself through '{}'", alias, add[i]));
    }
    changed->Swap(added, removed);
    return {};
  }
  // A new alias is built from add alone. It cannot contain itself, because its name is not yet in
  // the map.
  if (!remove.empty()) return Fail("cannot remove indexes from a new alias");
  NIMBO_ASSIGN_OR_RETURN(const auto members, resolve(add));
  r.indexes.emplace(alias, NewIndexAlias("alias", members));
  return {};
}

}  // namespace nimbo::http
