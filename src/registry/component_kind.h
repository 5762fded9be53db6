#pragma once
// The nine kinds of named components that the registry and the per-mapping
// cache hold, each with the noun its messages use. Components are
// immutable once built and shared through std::shared_ptr<const T>; the
// highlighting kinds are only declared here because the registry sits
// below the search layer that defines them.

#include <boost/json/object.hpp>
#include <functional>
#include <memory>
#include <string_view>

#include "util/error.h"

namespace nimbo::analysis {
class Analyzer;
class CharFilter;
class DateTimeParser;
class TokenFilter;
class Tokenizer;
class TokenMap;
}  // namespace nimbo::analysis

namespace nimbo::search::highlight {
class FragmentFormatter;
class Fragmenter;
class Highlighter;
}  // namespace nimbo::search::highlight

namespace nimbo::registry {

class Cache;

template <typename T>
struct ComponentKind;

#define NIMBO_COMPONENT_KIND(Type, noun)              \
  template <>                                         \
  struct ComponentKind<Type> {                        \
    static constexpr std::string_view kNoun = noun;   \
  }

NIMBO_COMPONENT_KIND(analysis::Analyzer, "analyzer");
NIMBO_COMPONENT_KIND(analysis::CharFilter, "char filter");
NIMBO_COMPONENT_KIND(analysis::Tokenizer, "tokenizer");
NIMBO_COMPONENT_KIND(analysis::TokenFilter, "token filter");
NIMBO_COMPONENT_KIND(analysis::TokenMap, "token map");
NIMBO_COMPONENT_KIND(analysis::DateTimeParser, "date time parser");
NIMBO_COMPONENT_KIND(search::highlight::FragmentFormatter, "fragment formatter");
NIMBO_COMPONENT_KIND(search::highlight::Fragmenter, "fragmenter");
NIMBO_COMPONENT_KIND(search::highlight::Highlighter, "highlighter");

#undef NIMBO_COMPONENT_KIND

// Builds a component from its configuration (empty when a registered name
// is resolved as it is). The cache resolves the names the configuration
// mentions; the constructor must not keep a reference to it.
template <typename T>
using Constructor = std::function<Result<std::shared_ptr<const T>>(const boost::json::object& config, Cache& cache)>;

}  // namespace nimbo::registry
