#pragma once
// The component cache of one index mapping: resolves component names for
// that index. A name defined here (from the mapping's "analysis" section)
// hides a registered component of the same spelling for this index only;
// a registered name resolves to its component built with no configuration
// and is kept from then on.
//
// Safe for concurrent use. Lives as long as its mapping; components it
// hands out are shared and may outlive it.

#include <boost/json/object.hpp>
#include <memory>
#include <string_view>

#include "registry/component_kind.h"
#include "registry/concurrent_cache.h"
#include "util/error.h"

namespace nimbo::registry {

class Cache {
 public:
  Cache() = default;
  Cache(const Cache&) = delete;
  Cache& operator=(const Cache&) = delete;

  // The component of kind T under `name`, built from the registry if this
  // cache does not hold it yet.
  template <typename T>
  Result<std::shared_ptr<const T>> Named(std::string_view name) {
    return table<T>().ItemNamed(name, *this);
  }
  // Builds a component from `config`, whose "type" names a registered
  // constructor, and keeps it under `name`.
  template <typename T>
  Result<std::shared_ptr<const T>> Define(std::string_view name, const boost::json::object& config) {
    return table<T>().DefineItem(name, config, *this);
  }

  auto CharFilterNamed(std::string_view name) { return Named<analysis::CharFilter>(name); }
  auto TokenizerNamed(std::string_view name) { return Named<analysis::Tokenizer>(name); }
  auto TokenMapNamed(std::string_view name) { return Named<analysis::TokenMap>(name); }
  auto TokenFilterNamed(std::string_view name) { return Named<analysis::TokenFilter>(name); }
  auto AnalyzerNamed(std::string_view name) { return Named<analysis::Analyzer>(name); }
  auto DateTimeParserNamed(std::string_view name) { return Named<analysis::DateTimeParser>(name); }
  auto FragmentFormatterNamed(std::string_view name) { return Named<search::highlight::FragmentFormatter>(name); }
  auto FragmenterNamed(std::string_view name) { return Named<search::highlight::Fragmenter>(name); }
  auto HighlighterNamed(std::string_view name) { return Named<search::highlight::Highlighter>(name); }

  auto DefineCharFilter(std::string_view name, const boost::json::object& config) {
    return Define<analysis::CharFilter>(name, config);
  }
  auto DefineTokenizer(std::string_view name, const boost::json::object& config) {
    return Define<analysis::Tokenizer>(name, config);
  }
  auto DefineTokenMap(std::string_view name, const boost::json::object& config) {
    return Define<analysis::TokenMap>(name, config);
  }
  auto DefineTokenFilter(std::string_view name, const boost::json::object& config) {
    return Define<analysis::TokenFilter>(name, config);
  }
  auto DefineAnalyzer(std::string_view name, const boost::json::object& config) {
    return Define<analysis::Analyzer>(name, config);
  }
  auto DefineDateTimeParser(std::string_view name, const boost::json::object& config) {
    return Define<analysis::DateTimeParser>(name, config);
  }
  auto DefineFragmentFormatter(std::string_view name, const boost::json::object& config) {
    return Define<search::highlight::FragmentFormatter>(name, config);
  }
  auto DefineFragmenter(std::string_view name, const boost::json::object& config) {
    return Define<search::highlight::Fragmenter>(name, config);
  }
  auto DefineHighlighter(std::string_view name, const boost::json::object& config) {
    return Define<search::highlight::Highlighter>(name, config);
  }

 private:
  template <typename T>
  ConcurrentCache<T>& table();

  ConcurrentCache<analysis::CharFilter> charFilters_;
  ConcurrentCache<analysis::Tokenizer> tokenizers_;
  ConcurrentCache<analysis::TokenMap> tokenMaps_;
  ConcurrentCache<analysis::TokenFilter> tokenFilters_;
  ConcurrentCache<analysis::Analyzer> analyzers_;
  ConcurrentCache<analysis::DateTimeParser> dateTimeParsers_;
  ConcurrentCache<search::highlight::FragmentFormatter> fragmentFormatters_;
  ConcurrentCache<search::highlight::Fragmenter> fragmenters_;
  ConcurrentCache<search::highlight::Highlighter> highlighters_;
};

template <> inline ConcurrentCache<analysis::CharFilter>& Cache::table() { return charFilters_; }
template <> inline ConcurrentCache<analysis::Tokenizer>& Cache::table() { return tokenizers_; }
template <> inline ConcurrentCache<analysis::TokenMap>& Cache::table() { return tokenMaps_; }
template <> inline ConcurrentCache<analysis::TokenFilter>& Cache::table() { return tokenFilters_; }
template <> inline ConcurrentCache<analysis::Analyzer>& Cache::table() { return analyzers_; }
template <> inline ConcurrentCache<analysis::DateTimeParser>& Cache::table() { return dateTimeParsers_; }
template <> inline ConcurrentCache<search::highlight::FragmentFormatter>& Cache::table() {
  return fragmentFormatters_;
}
template <> inline ConcurrentCache<search::highlight::Fragmenter>& Cache::table() { return fragmenters_; }
template <> inline ConcurrentCache<search::highlight::Highlighter>& Cache::table() { return highlighters_; }

inline std::unique_ptr<Cache> NewCache() { return std::make_unique<Cache>(); }

}  // namespace nimbo::registry
