#pragma once
// The process-wide tables of component constructors by name, one per kind,
// made on the kind's first use. Filled by registration calls at start-up,
// before any request is served, and only read afterwards. Safe for
// concurrent use.

#include <string>
#include <string_view>
#include <vector>

#include "registry/component_kind.h"
#include "registry/constructor_table.h"

namespace nimbo::registry {

namespace internal {
template <ComponentKind T>
ConstructorTable<Constructor<T>>& constructorsOf() {
  static ConstructorTable<Constructor<T>> table(T::kComponentNoun);
  return table;
}
}  // namespace internal

// Aborts with "attempted to register duplicate <kind> named '<name>'" when
// the kind already has `name`: a duplicate is a programming error.
template <ComponentKind T>
void Register(std::string name, Constructor<T> constructor) {
  internal::constructorsOf<T>().Register(std::move(name), std::move(constructor));
}

// nullptr when nothing of that kind is registered under `name`. Entries are
// never removed, so the pointer stays valid for the life of the process.
template <ComponentKind T>
const Constructor<T>* ConstructorNamed(std::string_view name) {
  return internal::constructorsOf<T>().Find(name);
}

// Every registered name of the kind, in ascending order.
template <ComponentKind T>
std::vector<std::string> RegisteredNames() {
  return internal::constructorsOf<T>().Names();
}

}  // namespace nimbo::registry
