/*
 * Keeps one constructor table per component kind as a function-local static, made on the kind's
 * first use and named by the kind's noun. Register, ConstructorNamed and RegisteredNames forward
 * to that table. The macro instantiates the three functions explicitly for each listed kind.
 */
#include "registry/components.h"

#include "registry/constructor_table.h"

namespace nimbo::registry {
namespace {

template <typename T>
ConstructorTable<Constructor<T>>& table() {
  // A function-local static is initialized once, even when the first calls are concurrent.
  static ConstructorTable<Constructor<T>> instance(ComponentKind<T>::kNoun);
  return instance;
}

}  // namespace

template <typename T>
void Register(std::string name, Constructor<T> constructor) {
  table<T>().Register(std::move(name), std::move(constructor));
}

template <typename T>
const Constructor<T>* ConstructorNamed(std::string_view name) {
  return table<T>().Find(name);
}

template <typename T>
std::vector<std::string> RegisteredNames() {
  return table<T>().Names();
}

#define NIMBO_INSTANTIATE(Type)                                                \
  template void Register<Type>(std::string, Constructor<Type>);               \
  template const Constructor<Type>* ConstructorNamed<Type>(std::string_view); \
  template std::vector<std::string> RegisteredNames<Type>();

NIMBO_INSTANTIATE(analysis::Analyzer)
NIMBO_INSTANTIATE(analysis::CharFilter)
NIMBO_INSTANTIATE(analysis::Tokenizer)
NIMBO_INSTANTIATE(analysis::TokenFilter)
NIMBO_INSTANTIATE(analysis::TokenMap)
NIMBO_INSTANTIATE(analysis::DateTimeParser)
NIMBO_INSTANTIATE(search::highlight::FragmentFormatter)
NIMBO_INSTANTIATE(search::highlight::Fragmenter)
NIMBO_INSTANTIATE(search::highlight::Highlighter)

#undef NIMBO_INSTANTIATE

}  // namespace nimbo::registry
