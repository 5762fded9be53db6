#pragma once
// Which registered names of a kind need a configuration ("types") and which
// are usable by name as they are ("instances"), found by building each with
// an empty configuration in a fresh cache. Used by the mapping editor.

#include <string>
#include <vector>

namespace nimbo::registry {

struct TypesAndInstances {
  std::vector<std::string> types;
  std::vector<std::string> instances;
};

template <typename T>
TypesAndInstances TypesAndInstancesOf();

TypesAndInstances AnalyzerTypesAndInstances();
TypesAndInstances CharFilterTypesAndInstances();
TypesAndInstances TokenizerTypesAndInstances();
TypesAndInstances TokenFilterTypesAndInstances();
TypesAndInstances TokenMapTypesAndInstances();
TypesAndInstances DateTimeParserTypesAndInstances();

}  // namespace nimbo::registry
