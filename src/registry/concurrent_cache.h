#pragma once
// One kind's table of built components inside a Cache: a map from name to
// component under a reader-writer lock. Entries are never removed.
//
// Components are built with no lock held, so a constructor may resolve
// further names through the same cache. Two callers that build the same
// name at once both build it; the first one stored wins.

#include <fmt/core.h>

#include <boost/json/object.hpp>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>

#include "registry/component_kind.h"
#include "registry/components.h"
#include "util/error.h"

namespace nimbo::registry {

// What a Cache keeps per kind without knowing the kind.
class KindCache {
 public:
  virtual ~KindCache() = default;
};

namespace internal {
// Reads the "type" of a component definition.
Result<std::string_view> DefinitionType(const boost::json::object& config);
}  // namespace internal

template <ComponentKind T>
class ConcurrentCache final : public KindCache {
 public:
  // The component stored under `name`, or else the registered constructor
  // of that name built with an empty configuration and stored.
  Result<std::shared_ptr<const T>> ItemNamed(std::string_view name, Cache& cache) {
    if (auto found = find(name)) return found;
    static const boost::json::object kNoConfig;
    NIMBO_ASSIGN_OR_RETURN(auto built, build(name, kNoConfig, cache));
    return store(name, std::move(built));
  }

  // Builds a component with the constructor named by the configuration's
  // "type" and stores it under `name`, which must be new to this table.
  Result<std::shared_ptr<const T>> DefineItem(std::string_view name, const boost::json::object& config,
                                              Cache& cache) {
    Result<std::string_view> type = internal::DefinitionType(config);
    if (!type) {
      if constexpr (requires { requires T::kNamesUnresolvedType; }) {
        return Fail(fmt::format("cannot resolve '{}' {} type: {}", name, T::kComponentNoun, type.error().message()));
      }
      return Fail(type.error());
    }
    if (find(name) != nullptr) return Fail(alreadyDefined(name));
    NIMBO_ASSIGN_OR_RETURN(auto built, build(*type, config, cache));
    std::unique_lock lock(mutex_);
    auto [it, inserted] = items_.try_emplace(std::string(name), std::move(built));
    if (!inserted) return Fail(alreadyDefined(name));
    return it->second;
  }

 private:
  static Result<std::shared_ptr<const T>> build(std::string_view constructorName, const boost::json::object& config,
                                                Cache& cache) {
    const Constructor<T>* constructor = ConstructorNamed<T>(constructorName);
    if (constructor == nullptr) {
      return Fail(fmt::format("no {} with name or type '{}' registered", T::kComponentNoun, constructorName));
    }
    Result<std::shared_ptr<const T>> built = (*constructor)(config, cache);
    if (!built) return Fail(fmt::format("error building {}: {}", T::kComponentNoun, built.error().message()));
    NIMBO_CHECK_MSG(*built != nullptr, "constructor gave no component: " + std::string(constructorName));
    return built;
  }

  static Error alreadyDefined(std::string_view name) {
    return Error(fmt::format("{} named '{}' already defined", T::kComponentNoun, name));
  }

  std::shared_ptr<const T> find(std::string_view name) const {
    std::shared_lock lock(mutex_);
    auto it = items_.find(name);
    return it == items_.end() ? nullptr : it->second;
  }

  std::shared_ptr<const T> store(std::string_view name, std::shared_ptr<const T> built) {
    std::unique_lock lock(mutex_);
    return items_.try_emplace(std::string(name), std::move(built)).first->second;
  }

  mutable std::shared_mutex mutex_;
  std::map<std::string, std::shared_ptr<const T>, std::less<>> items_;
};

}  // namespace nimbo::registry
