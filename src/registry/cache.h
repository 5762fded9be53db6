#pragma once
// The component cache of one index mapping: resolves component names for
// that index. A name defined here (from the mapping's "analysis" section)
// hides a registered component of the same spelling for this index only;
// a registered name resolves to its component built with no configuration
// and is kept from then on.
//
// Safe for concurrent use. Lives as long as its mapping; components it
// hands out are shared and may outlive it.

#include <boost/json/object.hpp>
#include <filesystem>
#include <memory>
#include <shared_mutex>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "registry/component_kind.h"
#include "registry/concurrent_cache.h"
#include "util/error.h"

namespace nimbo::registry {

class Cache {
 public:
  // `fileDirectory` is the one directory whose files the components built
  // through this cache may read (a token map's word file, say); empty, the
  // default, lets them read none. Which directory that is belongs to the
  // process's configuration, never to the component configurations, which
  // arrive from clients.
  explicit Cache(std::filesystem::path fileDirectory = {}) : fileDirectory_(std::move(fileDirectory)) {}
  Cache(const Cache&) = delete;
  Cache& operator=(const Cache&) = delete;

  // The component of kind T under `name`, built from the registry if this
  // cache does not hold it yet.
  template <ComponentKind T>
  Result<std::shared_ptr<const T>> Named(std::string_view name) {
    return kind<T>().ItemNamed(name, *this);
  }
  // Builds a component from `config`, whose "type" names a registered
  // constructor, and keeps it under `name`.
  template <ComponentKind T>
  Result<std::shared_ptr<const T>> Define(std::string_view name, const boost::json::object& config) {
    return kind<T>().DefineItem(name, config, *this);
  }

  const std::filesystem::path& FileDirectory() const { return fileDirectory_; }

 private:
  using MakeKindCache = std::unique_ptr<KindCache> (*)();

  template <ComponentKind T>
  ConcurrentCache<T>& kind() {
    return static_cast<ConcurrentCache<T>&>(
        kindCache(typeid(T), []() -> std::unique_ptr<KindCache> { return std::make_unique<ConcurrentCache<T>>(); }));
  }
  // The table of `kind`, made by `make` on the kind's first use.
  KindCache& kindCache(std::type_index kind, MakeKindCache make);

  const std::filesystem::path fileDirectory_;
  std::shared_mutex mutex_;
  // A handful of kinds: a short list beats a map.
  std::vector<std::pair<std::type_index, std::unique_ptr<KindCache>>> kinds_;
};

// The process-wide cache: registered components under their own names,
// for what belongs to no index mapping (the date-time parser of query
// date ranges and facet date ranges, highlighters). Made on first use,
// never torn down; reads no files.
Cache& ProcessCache();

inline std::unique_ptr<Cache> NewCache(std::filesystem::path fileDirectory = {}) {
  return std::make_unique<Cache>(std::move(fileDirectory));
}

}  // namespace nimbo::registry
