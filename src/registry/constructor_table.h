#pragma once
// A process-wide table of constructors by name, for one kind of thing
// (an analysis component kind, index types, key-value stores). Filled by
// registration calls at start-up and only read afterwards; safe for
// concurrent use either way.

#include <fmt/core.h>

#include <map>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.h"

namespace nimbo::registry {

template <typename Constructor>
class ConstructorTable {
 public:
  // `noun` names the kind in the duplicate-registration message.
  explicit ConstructorTable(std::string_view noun) : noun_(noun) {}

  // Aborts with "attempted to register duplicate <noun> named '<name>'":
  // registering a name twice is a programming error.
  void Register(std::string name, Constructor constructor) {
    std::unique_lock lock(mutex_);
    NIMBO_CHECK_MSG(!constructors_.contains(name),
                    fmt::format("attempted to register duplicate {} named '{}'", noun_, name));
    constructors_.emplace(std::move(name), std::move(constructor));
  }

  // nullptr when `name` is not registered. Entries are never removed, so
  // the pointer stays valid for the life of the table.
  const Constructor* Find(std::string_view name) const {
    std::shared_lock lock(mutex_);
    auto it = constructors_.find(name);
    return it == constructors_.end() ? nullptr : &it->second;
  }

  // Every registered name, in ascending order.
  std::vector<std::string> Names() const {
    std::shared_lock lock(mutex_);
    std::vector<std::string> names;
    names.reserve(constructors_.size());
    for (const auto& [name, constructor] : constructors_) names.push_back(name);
    return names;
  }

 private:
  std::string_view noun_;
  mutable std::shared_mutex mutex_;
  std::map<std::string, Constructor, std::less<>> constructors_;
};

}  // namespace nimbo::registry
