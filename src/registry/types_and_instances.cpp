/*
 * Sorts each analysis kind's registered names into types and instances by trying every constructor
 * with an empty configuration; the six exported functions only pick the kind.
 */
#include "registry/types_and_instances.h"

#include <boost/json/object.hpp>

#include "registry/cache.h"
#include "registry/components.h"

namespace nimbo::registry {

template <typename T>
TypesAndInstances TypesAndInstancesOf() {
  const boost::json::object emptyConfig;
  // One cache serves the whole loop, so a component a constructor resolves by name is built once
  // and reused by later constructors.
  Cache cache;
  TypesAndInstances result;
  for (std::string& name : RegisteredNames<T>()) {
    const Constructor<T>* constructor = ConstructorNamed<T>(name);
    // A missing constructor and one that fails both put the name among the types; the built
    // component itself is dropped.
    if (constructor != nullptr && (*constructor)(emptyConfig, cache)) {
      result.instances.push_back(std::move(name));
    } else {
      result.types.push_back(std::move(name));
    }
  }
  return result;
}

TypesAndInstances AnalyzerTypesAndInstances() { return TypesAndInstancesOf<analysis::Analyzer>(); }
TypesAndInstances CharFilterTypesAndInstances() { return TypesAndInstancesOf<analysis::CharFilter>(); }
TypesAndInstances TokenizerTypesAndInstances() { return TypesAndInstancesOf<analysis::Tokenizer>(); }
TypesAndInstances TokenFilterTypesAndInstances() { return TypesAndInstancesOf<analysis::TokenFilter>(); }
TypesAndInstances TokenMapTypesAndInstances() { return TypesAndInstancesOf<analysis::TokenMap>(); }
TypesAndInstances DateTimeParserTypesAndInstances() { return TypesAndInstancesOf<analysis::DateTimeParser>(); }

}  // namespace nimbo::registry
