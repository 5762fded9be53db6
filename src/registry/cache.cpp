/*
 * Holds a cache's per-kind tables and the process-wide cache, and reads a definition's "type"
 * property.
 */
#include "registry/cache.h"

#include <mutex>

#include "registry/config_value.h"

namespace nimbo::registry {

KindCache& Cache::kindCache(std::type_index kind, MakeKindCache make) {
  auto lookup = [&]() -> KindCache* {
    for (auto& [k, table] : kinds_) {
      if (k == kind) return table.get();
    }
    return nullptr;
  };
  {
    // Most calls find the kind under the shared lock. Only a kind's first use takes the exclusive
    // lock, which looks again because another thread may have added the kind in between.
    std::shared_lock lock(mutex_);
    if (KindCache* found = lookup()) return *found;
  }
  std::unique_lock lock(mutex_);
  if (KindCache* found = lookup()) return *found;
  // The table lives behind a unique_ptr, so the returned reference stays valid when the vector
  // grows.
  return *kinds_.emplace_back(kind, make()).second;
}

namespace internal {

Result<std::string_view> DefinitionType(const boost::json::object& config) {
  auto it = config.find("type");
  if (it == config.end()) return Fail("'type' property is not defined");
  if (!it->value().is_string()) {
    return Fail(fmt::format("'type' property must be a string, not {}", JsonTypeName(it->value())));
  }
  const boost::json::string& type = it->value().get_string();
  return std::string_view(type.data(), type.size());
}

}  // namespace internal

Cache& ProcessCache() {
  static Cache cache;
  return cache;
}

}  // namespace nimbo::registry
