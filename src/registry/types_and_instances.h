#pragma once
// Which registered names of a kind need a configuration ("types") and which
// are usable by name as they are ("instances"), found by building each with
// an empty configuration in a fresh cache. Used by the mapping editor.

#include <boost/json/object.hpp>
#include <string>
#include <vector>

#include "registry/cache.h"
#include "registry/components.h"

namespace nimbo::registry {

struct TypesAndInstances {
  std::vector<std::string> types;
  std::vector<std::string> instances;
};

template <ComponentKind T>
TypesAndInstances TypesAndInstancesOf() {
  const boost::json::object emptyConfig;
  Cache cache;
  TypesAndInstances result;
  for (std::string& name : RegisteredNames<T>()) {
    const Constructor<T>* constructor = ConstructorNamed<T>(name);
    if (constructor != nullptr && (*constructor)(emptyConfig, cache)) {
      result.instances.push_back(std::move(name));
    } else {
      result.types.push_back(std::move(name));
    }
  }
  return result;
}

}  // namespace nimbo::registry
