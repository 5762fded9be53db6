#pragma once
// The process-wide tables of component constructors by name, one per kind.
// Filled by registration calls at start-up, before any request is served,
// and only read afterwards. Safe for concurrent use.

#include <string>
#include <string_view>
#include <vector>

#include "registry/component_kind.h"

namespace nimbo::registry {

// Aborts with "attempted to register duplicate <kind> named '<name>'" when
// the kind already has `name`: a duplicate is a programming error.
template <typename T>
void Register(std::string name, Constructor<T> constructor);

// nullptr when nothing of that kind is registered under `name`. Entries are
// never removed, so the pointer stays valid for the life of the process.
template <typename T>
const Constructor<T>* ConstructorNamed(std::string_view name);

// Every registered name of the kind, in ascending order.
template <typename T>
std::vector<std::string> RegisteredNames();

}  // namespace nimbo::registry
