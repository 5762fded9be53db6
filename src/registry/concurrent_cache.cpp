/*
 * Implements each kind's cache of named components. Lookups take the shared lock, while
 * construction runs without this cache's lock and its result is inserted under the exclusive lock.
 * build resolves a constructor name in the registry and wraps its failures with the kind's noun.
 * ItemNamed uses the name itself as the constructor name with an empty configuration, while
 * DefineItem takes the constructor name from the configuration's "type". The member definitions
 * live here, so each kind is instantiated explicitly at the end.
 */
#include "registry/concurrent_cache.h"

#include <fmt/core.h>

#include <mutex>

#include "registry/components.h"
#include "registry/config_value.h"

namespace nimbo::registry {
namespace {

template <typename T>
constexpr bool kIsTokenizer = std::is_same_v<T, analysis::Tokenizer>;

template <typename T>
Result<std::shared_ptr<const T>> build(std::string_view constructorName, const boost::json::object& config,
                                       Cache& cache) {
  const Constructor<T>* constructor = ConstructorNamed<T>(constructorName);
  if (constructor == nullptr) {
    return Fail(fmt::format("no {} with name or type '{}' registered", ComponentKind<T>::kNoun, constructorName));
  }
  Result<std::shared_ptr<const T>> built = (*constructor)(config, cache);
  if (!built) return Fail(fmt::format("error building {}: {}", ComponentKind<T>::kNoun, built.error().message()));
  // A constructor that succeeds must yield a component; a null one trips the check instead of
  // being cached.
  NIMBO_CHECK_MSG(*built != nullptr, "constructor gave no component: " + std::string(constructorName));
  return built;
}

Result<std::string_view> typeOf(const boost::json::object& config) {
  auto it = config.find("type");
  if (it == config.end()) return Fail("'type' property is not defined");
  if (!it->value().is_string()) {
    return Fail(fmt::format("'type' property must be a string, not {}", JsonTypeName(it->value())));
  }
  const boost::json::string& type = it->value().get_string();
  return std::string_view(type.data(), type.size());
}

template <typename T>
Error alreadyDefined(std::string_view name) {
  return Error(fmt::format("{} named '{}' already defined", ComponentKind<T>::kNoun, name));
}

}  // namespace

template <typename T>
std::shared_ptr<const T> ConcurrentCache<T>::find(std::string_view name) const {
  std::shared_lock lock(mutex_);
  auto it = items_.find(name);
  return it == items_.end() ? nullptr : it->second;
}

template <typename T>
Result<std::shared_ptr<const T>> ConcurrentCache<T>::ItemNamed(std::string_view name, Cache& cache) {
  if (auto found = find(name)) return found;
  static const boost::json::object kNoConfig;
  NIMBO_ASSIGN_OR_RETURN(auto built, build<T>(name, kNoConfig, cache));
  // If another thread stored the name while this one was building, try_emplace keeps the first
  // component and returns it, discarding this one, so every caller shares one instance.
  std::unique_lock lock(mutex_);
  auto [it, inserted] = items_.try_emplace(std::string(name), std::move(built));
  return it->second;
}

template <typename T>
Result<std::shared_ptr<const T>> ConcurrentCache<T>::DefineItem(std::string_view name,
                                                                const boost::json::object& config, Cache& cache) {
  Result<std::string_view> type = typeOf(config);
  if (!type) {
    // Only tokenizers say which definition failed; other kinds pass the error as it is.
    if constexpr (kIsTokenizer<T>) {
      return Fail(fmt::format("cannot resolve '{}' tokenizer type: {}", name, type.error().message()));
    }
    return Fail(type.error());
  }
  // Refuses a taken name before building. The check after building catches a definition made by
  // another thread in between.
  if (find(name) != nullptr) return Fail(alreadyDefined<T>(name));
  NIMBO_ASSIGN_OR_RETURN(auto built, build<T>(*type, config, cache));
  std::unique_lock lock(mutex_);
  auto [it, inserted] = items_.try_emplace(std::string(name), std::move(built));
  if (!inserted) return Fail(alreadyDefined<T>(name));
  return it->second;
}

template class ConcurrentCache<analysis::Analyzer>;
template class ConcurrentCache<analysis::CharFilter>;
template class ConcurrentCache<analysis::Tokenizer>;
template class ConcurrentCache<analysis::TokenFilter>;
template class ConcurrentCache<analysis::TokenMap>;
template class ConcurrentCache<analysis::DateTimeParser>;
template class ConcurrentCache<search::highlight::FragmentFormatter>;
template class ConcurrentCache<search::highlight::Fragmenter>;
template class ConcurrentCache<search::highlight::Highlighter>;

}  // namespace nimbo::registry
