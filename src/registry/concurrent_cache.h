#pragma once
// One kind's table of built components inside a Cache: a map from name to
// component under a reader-writer lock. Entries are never removed.
//
// Components are built with no lock held, so a constructor may resolve
// further names through the same cache. Two callers that build the same
// name at once both build it; the first one stored wins.

#include <boost/json/object.hpp>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>

#include "registry/component_kind.h"
#include "util/error.h"

namespace nimbo::registry {

template <typename T>
class ConcurrentCache {
 public:
  // The component stored under `name`, or else the registered constructor
  // of that name built with an empty configuration and stored.
  Result<std::shared_ptr<const T>> ItemNamed(std::string_view name, Cache& cache);
  // Builds a component with the constructor named by the configuration's
  // "type" and stores it under `name`, which must be new to this table.
  Result<std::shared_ptr<const T>> DefineItem(std::string_view name, const boost::json::object& config,
                                              Cache& cache);

 private:
  std::shared_ptr<const T> find(std::string_view name) const;

  mutable std::shared_mutex mutex_;
  std::map<std::string, std::shared_ptr<const T>, std::less<>> items_;
};

}  // namespace nimbo::registry
