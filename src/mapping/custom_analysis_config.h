#pragma once
// The index's own analysis components: six maps from component name to its
// configuration object. Configurations keep numbers as doubles.

#include <boost/json/object.hpp>
#include <map>
#include <string>

#include "util/error.h"

namespace nimbo {
class JsonWriter;
}

namespace nimbo::registry {
class Cache;
}

namespace nimbo::mapping {

using ComponentConfigs = std::map<std::string, boost::json::object, std::less<>>;

struct CustomAnalysisConfig {
  ComponentConfigs CharFilters;
  ComponentConfigs Tokenizers;
  ComponentConfigs TokenMaps;
  ComponentConfigs TokenFilters;
  ComponentConfigs Analyzers;
  ComponentConfigs DateTimeParsers;

  // Decodes the "analysis" object; null leaves every map empty.
  static Result<CustomAnalysisConfig> Parse(const boost::json::value& json);
  // Always an object; each map only when it is not empty.
  void WriteJson(JsonWriter& writer) const;
  // Defines every component in `cache`: char filters, then tokenizers in
  // passes (one may name another defined later), then token maps, token
  // filters, analyzers and date-time parsers. The first error wins.
  Status RegisterAll(registry::Cache& cache) const;
};

}  // namespace nimbo::mapping
