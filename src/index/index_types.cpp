/*
 * Keeps the process-wide constructor table, created on first use, which registration fills and
 * lookup by name reads.
 */
#include "index/index_types.h"

#include "registry/constructor_table.h"

namespace nimbo::index {
namespace {

// A function-local static, so it is built on the first call, whichever caller runs first.
registry::ConstructorTable<IndexTypeConstructor>& table() {
  static registry::ConstructorTable<IndexTypeConstructor> instance("index encoding");
  return instance;
}

}  // namespace

void RegisterIndexType(std::string name, IndexTypeConstructor constructor) {
  table().Register(std::move(name), std::move(constructor));
}

const IndexTypeConstructor* IndexTypeConstructorByName(std::string_view name) { return table().Find(name); }

}  // namespace nimbo::index
