/*
 * Implements IndexMapping over a component cache, a default document mapping and per-type document
 * mappings. The constructor creates the cache from the component-file directory and takes the
 * dynamic flags from the process's mapping settings. Parse then overrides members from JSON and
 * defines the custom components only after every key is decoded. Query-time lookups search the
 * type mappings, then the default mapping, then the index-wide defaults. The Add methods build a
 * mapping in code, defining each custom component in the cache before its configuration is
 * recorded.
 */
#include "mapping/index_mapping_impl.h"

#include <vector>

#include "analysis/analyzer.h"
#include "analysis/char_filter.h"
#include "analysis/date_time_parser.h"
#include "analysis/token_filter.h"
#include "analysis/token_map.h"
#include "analysis/tokenizer.h"
#include "mapping/json_decode.h"
#include "mapping/settings.h"
#include "registry/config_value.h"
#include "util/json_parse.h"
#include "util/json_writer.h"

namespace nimbo::mapping {

IndexMappingImpl::IndexMappingImpl(std::filesystem::path componentFileDirectory)
    : cache_(registry::NewCache(std::move(componentFileDirectory))) {
  // The settings are copied once here, so later changes to them do not reach this mapping.
  const MappingSettings settings = CurrentMappingSettings();
  storeDynamic_ = settings.StoreDynamic;
  indexDynamic_ = settings.IndexDynamic;
  docValuesDynamic_ = settings.DocValuesDynamic;
}

Result<std::unique_ptr<IndexMappingImpl>> IndexMappingImpl::Parse(std::string_view json,
                                                                std::filesystem::path componentFileDirectory) {
  // Malformed JSON fails before any mapping or cache is created.
  NIMBO_ASSIGN_OR_RETURN(auto parsed, ParseJson(json));
  NIMBO_ASSIGN_OR_RETURN(auto object, DecodeObject(parsed, "index mapping", "object"));

  auto im = std::make_unique<IndexMappingImpl>(std::move(componentFileDirectory));
  // A null document gives the mapping with every default.
  if (object == nullptr) return im;
  // Strictness applies to this level's keys and to every document and field mapping decoded below
  // it.
  const bool strict = CurrentMappingSettings().MappingJSONStrict;
  std::vector<std::string> invalidKeys;
  for (const auto& member : *object) {
    const std::string_view key = member.key();
    const boost::json::value& value = member.value();
    Status status;
    if (key == "types") {
      NIMBO_ASSIGN_OR_RETURN(auto types, DecodeObject(value, key, "object"));
      if (types == nullptr) continue;
      for (const auto& type : *types) {
        // Each type's mapping is parsed with the type name as its error key.
        NIMBO_ASSIGN_OR_RETURN(auto dm, DocumentMapping::Parse(type.value(), strict, type.key()));
        im->typeMapping_.insert_or_assign(std::string(type.key()), std::move(dm));
      }
    } else if (key == "analysis") {
      // Only decoded here; registering waits until after the loop, so the key's position in the
      // object does not matter.
      NIMBO_ASSIGN_OR_RETURN(auto analysis, CustomAnalysisConfig::Parse(value));
      im->customAnalysis_ = std::move(analysis);
    } else if (key == "default_mapping") {
      NIMBO_ASSIGN_OR_RETURN(auto dm, DocumentMapping::Parse(value, strict, key));
      im->defaultMapping_ = std::move(dm);
    } else if (key == "type_field") status = DecodeString(value, key, im->typeField_);
    else if (key == "default_type") status = DecodeString(value, key, im->defaultType_);
    else if (key == "default_field") status = DecodeString(value, key, im->defaultField_);
    else if (key == "index_dynamic") status = DecodeBool(value, key, im->indexDynamic_);
    else if (key == "store_dynamic") status = DecodeBool(value, key, im->storeDynamic_);
    else if (key == "default_analyzer") status = DecodeString(value, key, im->defaultAnalyzer_);
    else if (key == "docvalues_dynamic") status = DecodeBool(value, key, im->docValuesDynamic_);
    else if (key == "default_datetime_parser") status = DecodeString(value, key, im->defaultDateTimeParser_);
    else invalidKeys.emplace_back(key);
    // Only a failed scalar decode returns here; unknown keys are checked after the loop.
    if (!status) return Fail(status.error());
  }
  NIMBO_RETURN_IF_ERROR(CheckInvalidKeys("index mapping", invalidKeys, strict));
  // Runs after the invalid-key check, so a strict failure defines nothing; a definition error
  // fails the whole parse.
  NIMBO_RETURN_IF_ERROR(im->customAnalysis_.RegisterAll(*im->cache_));
  return im;
}

// Checks the index's default analyzer and date-time parser, then the default mapping, then each
// type mapping in name order; the first error wins.
Status IndexMappingImpl::Validate() const {
  NIMBO_RETURN_IF_ERROR(cache_->Named<analysis::Analyzer>(defaultAnalyzer_));
  NIMBO_RETURN_IF_ERROR(cache_->Named<analysis::DateTimeParser>(defaultDateTimeParser_));
  NIMBO_RETURN_IF_ERROR(defaultMapping_.Validate(*cache_));
  for (const auto& [type, dm] : typeMapping_) NIMBO_RETURN_IF_ERROR(dm.Validate(*cache_));
  return {};
}

// Every index-wide setting and "analysis" are always written, so a parsed mapping comes back with
// its defaults spelled out; "types" is written only when there are any.
std::string IndexMappingImpl::MarshalJson() const {
  JsonWriter writer;
  writer.BeginObject();
  if (!typeMapping_.empty()) {
    writer.Key("types").BeginObject();
    for (const auto& [type, dm] : typeMapping_) {
      writer.Key(type);
      dm.WriteJson(writer);
    }
    writer.EndObject();
  }
  writer.Key("default_mapping");
  defaultMapping_.WriteJson(writer);
  writer.Key("type_field").String(typeField_);
  writer.Key("default_type").String(defaultType_);
  writer.Key("default_analyzer").String(defaultAnalyzer_);
  writer.Key("default_datetime_parser").String(defaultDateTimeParser_);
  writer.Key("default_field").String(defaultField_);
  writer.Key("store_dynamic").Bool(storeDynamic_);
  writer.Key("index_dynamic").Bool(indexDynamic_);
  writer.Key("docvalues_dynamic").Bool(docValuesDynamic_);
  writer.Key("analysis");
  customAnalysis_.WriteJson(writer);
  writer.EndObject();
  return writer.Take();
}

// Precedence runs as follows. First, a field with its own analyzer that some type mapping
// describes at the path, with types in name order. Next, the first field mapping at the exact path
// in the default mapping. Then, the first non-empty default analyzer along the path in any type
// mapping, root included. Last, the index default. Example: a type whose root names "kw" answers
// "kw" for any unmapped path, and the default mapping's own DefaultAnalyzer is not consulted.
std::string IndexMappingImpl::AnalyzerNameForPath(std::string_view path) const {
  for (const auto& [type, dm] : typeMapping_) {
    const FieldMapping* fm = dm.FieldDescribedByPath(path);
    if (fm != nullptr && !fm->Analyzer.empty()) return fm->Analyzer;
  }
  if (const DocumentMapping* dm = defaultMapping_.DocumentMappingForPath(path)) {
    if (!dm->Fields.empty() && !dm->Fields.front().Analyzer.empty()) return dm->Fields.front().Analyzer;
  }
  const std::vector<std::string> elements = SplitPath(path);
  for (const auto& [type, dm] : typeMapping_) {
    std::string analyzer = dm.DefaultAnalyzerForPath(elements);
    if (!analyzer.empty()) return analyzer;
  }
  return defaultAnalyzer_;
}

std::string IndexMappingImpl::AnalyzerNameForField(const FieldMapping& fieldMapping, const DocumentMapping& root,
                                                   std::span<const std::string> path) const {
  // Example: with no analyzer on the field and none along the path from root, the index default is
  // returned.
  if (!fieldMapping.Analyzer.empty()) return fieldMapping.Analyzer;
  std::string analyzer = root.DefaultAnalyzerForPath(path);
  return analyzer.empty() ? defaultAnalyzer_ : analyzer;
}

std::shared_ptr<const analysis::Analyzer> IndexMappingImpl::AnalyzerNamed(std::string_view name) const {
  auto analyzer = cache_->Named<analysis::Analyzer>(name);
  // A resolution error is dropped and becomes null.
  return analyzer ? *analyzer : nullptr;
}

std::shared_ptr<const analysis::DateTimeParser> IndexMappingImpl::DateTimeParserNamed(std::string_view name) const {
  // An empty name means the index's default parser.
  auto parser = cache_->Named<analysis::DateTimeParser>(name.empty() ? std::string_view(defaultDateTimeParser_) : name);
  return parser ? *parser : nullptr;
}

const DocumentMapping& IndexMappingImpl::MappingForType(std::string_view type) const {
  auto it = typeMapping_.find(type);
  // Unknown types fall back to the default mapping.
  return it == typeMapping_.end() ? defaultMapping_ : it->second;
}

// Name, Analyzer and DateFormat stay empty, so the analyzer comes from the path or the index
// default. Term vectors are kept only for text, and every dynamic field goes into "_all". Store,
// index and doc values follow the index-wide flags.
FieldMapping IndexMappingImpl::DynamicFieldMapping(DynamicValueKind kind) const {
  FieldMapping fm;
  switch (kind) {
    case DynamicValueKind::Text: fm.Type = "text"; break;
    case DynamicValueKind::DateTime: fm.Type = "datetime"; break;
    case DynamicValueKind::Number: fm.Type = "number"; break;
    case DynamicValueKind::Boolean: fm.Type = "boolean"; break;
  }
  fm.Store = storeDynamic_;
  fm.Index = indexDynamic_;
  fm.IncludeTermVectors = kind == DynamicValueKind::Text;
  fm.IncludeInAll = true;
  fm.DocValues = docValuesDynamic_;
  return fm;
}

Result<analysis::TokenStream> IndexMappingImpl::AnalyzeText(std::string_view analyzerName,
                                                            std::string_view text) const {
  // A name the cache cannot resolve returns its error instead of analysing.
  NIMBO_ASSIGN_OR_RETURN(auto analyzer, cache_->Named<analysis::Analyzer>(analyzerName));
  return analyzer->Analyze(text);
}

void IndexMappingImpl::AddDocumentMapping(std::string_view type, DocumentMapping documentMapping) {
  // Replaces any mapping already stored under that type.
  typeMapping_.insert_or_assign(std::string(type), std::move(documentMapping));
}

template <typename T>
Status IndexMappingImpl::addCustom(std::string_view name, const boost::json::object& config,
                                   ComponentConfigs& configs) {
  // Numbers become doubles, as parseConfigs does for parsed configurations, before the
  // configuration is both defined and recorded.
  boost::json::object normalised = registry::NumbersAsDoubles(boost::json::value(config)).as_object();
  NIMBO_RETURN_IF_ERROR(cache_->Define<T>(name, normalised));
  // Recorded only after Define succeeds, so a failed component is neither kept nor written by
  // MarshalJson.
  configs.insert_or_assign(std::string(name), std::move(normalised));
  return {};
}

Status IndexMappingImpl::AddCustomCharFilter(std::string_view name, const boost::json::object& config) {
  return addCustom<analysis::CharFilter>(name, config, customAnalysis_.CharFilters);
}
Status IndexMappingImpl::AddCustomTokenizer(std::string_view name, const boost::json::object& config) {
  return addCustom<analysis::Tokenizer>(name, config, customAnalysis_.Tokenizers);
}
Status IndexMappingImpl::AddCustomTokenMap(std::string_view name, const boost::json::object& config) {
  return addCustom<analysis::TokenMap>(name, config, customAnalysis_.TokenMaps);
}
Status IndexMappingImpl::AddCustomTokenFilter(std::string_view name, const boost::json::object& config) {
  return addCustom<analysis::TokenFilter>(name, config, customAnalysis_.TokenFilters);
}
Status IndexMappingImpl::AddCustomAnalyzer(std::string_view name, const boost::json::object& config) {
  return addCustom<analysis::Analyzer>(name, config, customAnalysis_.Analyzers);
}
Status IndexMappingImpl::AddCustomDateTimeParser(std::string_view name, const boost::json::object& config) {
  return addCustom<analysis::DateTimeParser>(name, config, customAnalysis_.DateTimeParsers);
}

std::shared_ptr<IndexMappingImpl> NewIndexMappingImpl(std::filesystem::path componentFileDirectory) {
  return std::make_shared<IndexMappingImpl>(std::move(componentFileDirectory));
}

Result<std::shared_ptr<IndexMappingImpl>> ParseIndexMappingImpl(std::string_view json,
                                                                std::filesystem::path componentFileDirectory) {
  // The unique_ptr from Parse becomes a shared_ptr owning the same object.
  NIMBO_ASSIGN_OR_RETURN(auto im, IndexMappingImpl::Parse(json, std::move(componentFileDirectory)));
  return std::shared_ptr<IndexMappingImpl>(std::move(im));
}

std::shared_ptr<IndexMapping> NewIndexMapping(std::filesystem::path componentFileDirectory) {
  return NewIndexMappingImpl(std::move(componentFileDirectory));
}

Result<std::shared_ptr<IndexMapping>> ParseIndexMapping(std::string_view json,
                                                        std::filesystem::path componentFileDirectory) {
  NIMBO_ASSIGN_OR_RETURN(auto im, ParseIndexMappingImpl(json, std::move(componentFileDirectory)));
  // Converts to a pointer to the interface, sharing ownership.
  return std::shared_ptr<IndexMapping>(std::move(im));
}

}  // namespace nimbo::mapping
