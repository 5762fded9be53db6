/*
 * Turns a field mapping's flags into indexing option bits, decodes it from JSON and writes it
 * back, and checks its names and type against the component cache.
 */
#include "mapping/field_mapping.h"

#include <fmt/core.h>

#include <array>
#include <string_view>
#include <vector>

#include "analysis/analyzer.h"
#include "analysis/date_time_parser.h"
#include "mapping/json_decode.h"
#include "registry/cache.h"
#include "util/json_writer.h"

namespace nimbo::mapping {

// Each true flag sets its own bit, while IncludeInAll adds none. Example: Index and Store alone
// give kIndexField | kStoreField.
analysed::FieldIndexingOptions FieldMapping::Options() const {
  using O = analysed::FieldIndexingOptions;
  uint32_t bits = 0;
  if (Index) bits |= O::kIndexField;
  if (Store) bits |= O::kStoreField;
  if (IncludeTermVectors) bits |= O::kIncludeTermVectors;
  if (DocValues) bits |= O::kDocValues;
  if (SkipFreqNorm) bits |= O::kSkipFreqNorm;
  return O(bits);
}

// Keys it does not know are gathered for CheckInvalidKeys; the first value of the wrong kind fails
// at once.
Result<FieldMapping> FieldMapping::Parse(const boost::json::value& json, bool strict) {
  FieldMapping fm;
  // The error key is "fields", the array these objects sit in.
  NIMBO_ASSIGN_OR_RETURN(auto object, DecodeObject(json, "fields", "field mapping object"));
  // An empty mapping has an empty Type, which Validate rejects.
  if (object == nullptr) return fm;
  std::vector<std::string> invalidKeys;
  for (const auto& member : *object) {
    const std::string_view key = member.key();
    const boost::json::value& value = member.value();
    Status status;
    if (key == "name") status = DecodeString(value, key, fm.Name);
    else if (key == "type") status = DecodeString(value, key, fm.Type);
    else if (key == "index") status = DecodeBool(value, key, fm.Index);
    else if (key == "store") status = DecodeBool(value, key, fm.Store);
    else if (key == "analyzer") status = DecodeString(value, key, fm.Analyzer);
    else if (key == "docvalues") status = DecodeBool(value, key, fm.DocValues);
    else if (key == "date_format") status = DecodeString(value, key, fm.DateFormat);
    else if (key == "include_in_all") status = DecodeBool(value, key, fm.IncludeInAll);
    else if (key == "skip_freq_norm") status = DecodeBool(value, key, fm.SkipFreqNorm);
    else if (key == "include_term_vectors") status = DecodeBool(value, key, fm.IncludeTermVectors);
    else invalidKeys.emplace_back(key);
    if (!status) return Fail(status.error());
  }
  NIMBO_RETURN_IF_ERROR(CheckInvalidKeys("field mapping", invalidKeys, strict));
  return fm;
}

// Omits false flags and empty strings. Since those are the members' defaults, Parse reads the
// output back to the same values.
void FieldMapping::WriteJson(JsonWriter& writer) const {
  writer.BeginObject();
  auto text = [&writer](std::string_view key, const std::string& value) {
    if (!value.empty()) writer.Key(key).String(value);
  };
  auto flag = [&writer](std::string_view key, bool value) {
    if (value) writer.Key(key).Bool(true);
  };
  text("name", Name);
  text("type", Type);
  text("analyzer", Analyzer);
  flag("store", Store);
  flag("index", Index);
  flag("include_term_vectors", IncludeTermVectors);
  flag("include_in_all", IncludeInAll);
  text("date_format", DateFormat);
  flag("docvalues", DocValues);
  flag("skip_freq_norm", SkipFreqNorm);
  writer.EndObject();
}

// Checks the analyzer, then the date format, then the type; the first failure is returned.
Status FieldMapping::Validate(registry::Cache& cache) const {
  if (!Analyzer.empty()) {
    NIMBO_RETURN_IF_ERROR(cache.Named<analysis::Analyzer>(Analyzer));
  }
  if (!DateFormat.empty()) {
    NIMBO_RETURN_IF_ERROR(cache.Named<analysis::DateTimeParser>(DateFormat));
  }
  // Matched exactly and case-sensitively; an empty Type fails with "unknown field type: ''".
  static constexpr std::array<std::string_view, 5> kTypes = {"text", "datetime", "number", "boolean", "geopoint"};
  for (std::string_view type : kTypes) {
    if (Type == type) return {};
  }
  return Fail(fmt::format("unknown field type: '{}'", Type));
}

}  // namespace nimbo::mapping
