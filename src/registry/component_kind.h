#pragma once
// What makes a type a kind of named component. The registry knows no kind
// by name: each subsystem that defines a kind (analysis its analyzers,
// tokenizers and filters; search its highlighters) gives the kind's class
//
//   static constexpr std::string_view kComponentNoun = "analyzer";
//
// the noun its messages use, and may add
//
//   static constexpr bool kNamesUnresolvedType = true;
//
// so that a definition whose "type" cannot be read says which component it
// was ("cannot resolve 'x' tokenizer type: ..."). Components are immutable
// once built and shared through std::shared_ptr<const T>.

#include <boost/json/object.hpp>
#include <concepts>
#include <functional>
#include <memory>
#include <string_view>

#include "util/error.h"

namespace nimbo::registry {

class Cache;

template <typename T>
concept ComponentKind = requires {
  { T::kComponentNoun } -> std::convertible_to<std::string_view>;
};

// Builds a component from its configuration (empty when a registered name
// is resolved as it is). The cache resolves the names the configuration
// mentions; the constructor must not keep a reference to it.
template <typename T>
using Constructor = std::function<Result<std::shared_ptr<const T>>(const boost::json::object& config, Cache& cache)>;

}  // namespace nimbo::registry
