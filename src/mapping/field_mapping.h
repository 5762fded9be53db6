#pragma once
// One way of indexing the value found at a document path. A field mapping
// has no defaults: a flag that is not set is false, so a field mapping that
// does not say "index" is not indexed.

#include <boost/json/value.hpp>
#include <string>

#include "analysed/field_indexing_options.h"
#include "util/error.h"

namespace nimbo {
class JsonWriter;
}

namespace nimbo::registry {
class Cache;
}

namespace nimbo::mapping {

class FieldMapping {
 public:
  // Overrides the last element of the field's path.
  std::string Name;
  // "text", "number", "datetime", "boolean" or "geopoint".
  std::string Type;
  std::string Analyzer;
  bool Store = false;
  bool Index = false;
  bool IncludeTermVectors = false;
  // Contribute the field to the composite field "_all".
  bool IncludeInAll = false;
  // Name of the date-time parser for "datetime" values given as strings.
  std::string DateFormat;
  bool DocValues = false;
  bool SkipFreqNorm = false;

  // The option bits of the fields this mapping produces.
  analysed::FieldIndexingOptions Options() const;

  // Decodes one field mapping; null gives an empty one.
  static Result<FieldMapping> Parse(const boost::json::value& json, bool strict);
  // Every member that is not empty or false, in declaration order.
  void WriteJson(JsonWriter& writer) const;
  // The analyzer and date format must resolve in `cache`, and the type
  // must be one of the five kinds.
  Status Validate(registry::Cache& cache) const;
};

}  // namespace nimbo::mapping
