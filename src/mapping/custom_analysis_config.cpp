/*
 * Decodes, writes back and registers the six kinds of custom analysis components. Parse sends each
 * known key of the "analysis" object to parseConfigs, which fills the matching map, and WriteJson
 * writes only the non-empty maps. RegisterAll defines each map's components in the cache kind by
 * kind and in name order, retrying tokenizers over several passes.
 */
#include "mapping/custom_analysis_config.h"

#include <set>
#include <vector>

#include "analysis/analyzer.h"
#include "analysis/char_filter.h"
#include "analysis/date_time_parser.h"
#include "analysis/token_filter.h"
#include "analysis/token_map.h"
#include "analysis/tokenizer.h"
#include "mapping/json_decode.h"
#include "registry/cache.h"
#include "registry/config_value.h"
#include "util/json_writer.h"

namespace nimbo::mapping {
namespace {

// A null section is accepted and adds nothing; each member must be an object or null.
Status parseConfigs(const boost::json::value& json, std::string_view key, ComponentConfigs& out) {
  NIMBO_ASSIGN_OR_RETURN(auto object, DecodeObject(json, key, "object"));
  if (object == nullptr) return {};
  for (const auto& member : *object) {
    NIMBO_ASSIGN_OR_RETURN(auto config, DecodeObject(member.value(), member.key(), "object"));
    boost::json::object& stored = out[std::string(member.key())];
    // An entry already under that name is replaced, not merged.
    stored.clear();
    // A null configuration stays an empty one, which then fails for lack
    // of a "type".
    if (config != nullptr) stored = registry::NumbersAsDoubles(*config).as_object();
  }
  return {};
}

void writeConfigs(JsonWriter& writer, std::string_view key, const ComponentConfigs& configs) {
  if (configs.empty()) return;
  writer.Key(key).BeginObject();
  for (const auto& [name, config] : configs) writer.Key(name).Value(boost::json::value(config));
  writer.EndObject();
}

template <typename DefineFn>
Status defineEach(const ComponentConfigs& configs, DefineFn define) {
  for (const auto& [name, config] : configs) {
    NIMBO_RETURN_IF_ERROR(define(name, config));
  }
  return {};
}

// Tries every remaining tokenizer on each pass and drops those defined, until none remain or a
// pass defines nothing. If defining "a" fails until "b" exists, pass one defines "b" and fails
// "a", and pass two defines "a".
Status defineTokenizers(const ComponentConfigs& configs, registry::Cache& cache) {
  // Views into the keys of configs, which stays unchanged while they are used.
  std::set<std::string_view> todo;
  for (const auto& [name, config] : configs) todo.insert(name);
  std::vector<Error> errors;
  bool progressed = true;
  while (!todo.empty() && progressed) {
    progressed = false;
    // Only the last pass's errors are kept, so the error returned comes from a tokenizer that
    // never got defined.
    errors.clear();
    for (auto it = todo.begin(); it != todo.end();) {
      auto defined = cache.Define<analysis::Tokenizer>(*it, configs.find(*it)->second);
      if (defined) {
        it = todo.erase(it);
        progressed = true;
      } else {
        errors.push_back(defined.error());
        ++it;
      }
    }
  }
  // The first of those errors belongs to the lowest remaining name, since the set is visited in
  // order.
  if (!errors.empty() && !todo.empty()) return Fail(errors.front());
  return {};
}

}  // namespace

// Keys other than the six component kinds are skipped without an error.
Result<CustomAnalysisConfig> CustomAnalysisConfig::Parse(const boost::json::value& json) {
  CustomAnalysisConfig ca;
  NIMBO_ASSIGN_OR_RETURN(auto object, DecodeObject(json, "analysis", "object"));
  if (object == nullptr) return ca;
  for (const auto& member : *object) {
    const std::string_view key = member.key();
    ComponentConfigs* target = nullptr;
    if (key == "char_filters") target = &ca.CharFilters;
    else if (key == "tokenizers") target = &ca.Tokenizers;
    else if (key == "token_maps") target = &ca.TokenMaps;
    else if (key == "token_filters") target = &ca.TokenFilters;
    else if (key == "analyzers") target = &ca.Analyzers;
    else if (key == "date_time_parsers") target = &ca.DateTimeParsers;
    if (target != nullptr) NIMBO_RETURN_IF_ERROR(parseConfigs(member.value(), key, *target));
  }
  return ca;
}

void CustomAnalysisConfig::WriteJson(JsonWriter& writer) const {
  writer.BeginObject();
  writeConfigs(writer, "char_filters", CharFilters);
  writeConfigs(writer, "tokenizers", Tokenizers);
  writeConfigs(writer, "token_maps", TokenMaps);
  writeConfigs(writer, "token_filters", TokenFilters);
  writeConfigs(writer, "analyzers", Analyzers);
  writeConfigs(writer, "date_time_parsers", DateTimeParsers);
  writer.EndObject();
}

Status CustomAnalysisConfig::RegisterAll(registry::Cache& cache) const {
  // Builds a define callback for one component kind; the std::type_identity tag lets the generic
  // lambda take Kind from an argument.
  auto with = [&cache]<typename Kind>(std::type_identity<Kind>) {
    return [&cache](std::string_view name, const boost::json::object& config) {
      return cache.Define<Kind>(name, config);
    };
  };
  NIMBO_RETURN_IF_ERROR(defineEach(CharFilters, with(std::type_identity<analysis::CharFilter>{})));
  NIMBO_RETURN_IF_ERROR(defineTokenizers(Tokenizers, cache));
  NIMBO_RETURN_IF_ERROR(defineEach(TokenMaps, with(std::type_identity<analysis::TokenMap>{})));
  NIMBO_RETURN_IF_ERROR(defineEach(TokenFilters, with(std::type_identity<analysis::TokenFilter>{})));
  NIMBO_RETURN_IF_ERROR(defineEach(Analyzers, with(std::type_identity<analysis::Analyzer>{})));
  NIMBO_RETURN_IF_ERROR(defineEach(DateTimeParsers, with(std::type_identity<analysis::DateTimeParser>{})));
  return {};
}

}  // namespace nimbo::mapping
