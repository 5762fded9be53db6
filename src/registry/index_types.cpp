/*
 * Keeps the process-wide map from index encoding name to constructor, written by RegisterIndexType
 * and read through IndexTypeConstructorByName under a shared lock.
 */
#include "registry/index_types.h"

#include <fmt/core.h>

#include <map>
#include <mutex>
#include <shared_mutex>

namespace nimbo::registry {
namespace {

struct Table {
  std::shared_mutex mutex;
  std::map<std::string, IndexTypeConstructor, std::less<>> constructors;
};

// Built on first use, so registrations that run during static initialization elsewhere find it
// already constructed.
Table& table() {
  static Table instance;
  return instance;
}

}  // namespace

void RegisterIndexType(std::string name, IndexTypeConstructor constructor) {
  Table& t = table();
  std::unique_lock lock(t.mutex);
  NIMBO_CHECK_MSG(!t.constructors.contains(name),
                  fmt::format("attempted to register duplicate index encoding named '{}'", name));
  t.constructors.emplace(std::move(name), std::move(constructor));
}

const IndexTypeConstructor* IndexTypeConstructorByName(std::string_view name) {
  Table& t = table();
  std::shared_lock lock(t.mutex);
  auto it = t.constructors.find(name);
  // Entries are never removed, so the pointer stays valid.
  return it == t.constructors.end() ? nullptr : &it->second;
}

}  // namespace nimbo::registry
