#include "registry/components.h"

#include <fmt/core.h>

#include <map>
#include <mutex>
#include <shared_mutex>

namespace nimbo::registry {
namespace {

template <typename T>
struct Table {
  std::shared_mutex mutex;
  std::map<std::string, Constructor<T>, std::less<>> constructors;
};

template <typename T>
Table<T>& table() {
  static Table<T> instance;
  return instance;
}

}  // namespace

template <typename T>
void Register(std::string name, Constructor<T> constructor) {
  Table<T>& t = table<T>();
  std::unique_lock lock(t.mutex);
  NIMBO_CHECK_MSG(!t.constructors.contains(name),
                  fmt::format("attempted to register duplicate {} named '{}'", ComponentKind<T>::kNoun, name));
  t.constructors.emplace(std::move(name), std::move(constructor));
}

template <typename T>
const Constructor<T>* ConstructorNamed(std::string_view name) {
  Table<T>& t = table<T>();
  std::shared_lock lock(t.mutex);
  auto it = t.constructors.find(name);
  return it == t.constructors.end() ? nullptr : &it->second;
}

template <typename T>
std::vector<std::string> RegisteredNames() {
  Table<T>& t = table<T>();
  std::shared_lock lock(t.mutex);
  std::vector<std::string> names;
  names.reserve(t.constructors.size());
  for (const auto& [name, constructor] : t.constructors) names.push_back(name);
  return names;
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
