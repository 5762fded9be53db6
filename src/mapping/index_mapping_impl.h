#pragma once
// The whole index mapping: document mappings per type, the defaults, and
// the index's own analysis components with the cache that resolves
// component names for this index. The mapping owns everything it holds;
// once validated it is only read.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/token.h"
#include "mapping/custom_analysis.h"
#include "mapping/document_mapping.h"
#include "mapping/field_mapping.h"
#include "mapping/index_mapping.h"
#include "registry/cache.h"

namespace nimbo::mapping {

// The kinds of values the document walk maps without an explicit mapping.
enum class DynamicValueKind { Text, DateTime, Number, Boolean };

class IndexMappingImpl final : public IndexMapping {
 public:
  // Every default, and a new empty cache.
  IndexMappingImpl();
  IndexMappingImpl(const IndexMappingImpl&) = delete;
  IndexMappingImpl& operator=(const IndexMappingImpl&) = delete;

  // Decodes the JSON form and defines its custom components in the new
  // mapping's cache.
  static Result<std::unique_ptr<IndexMappingImpl>> Parse(std::string_view json);

  std::map<std::string, DocumentMapping, std::less<>> TypeMapping;
  DocumentMapping DefaultMapping;
  std::string TypeField = "_type";
  std::string DefaultType = "_default";
  std::string DefaultAnalyzer = "standard";
  std::string DefaultDateTimeParser = "dateTimeOptional";
  std::string DefaultField = "_all";
  bool StoreDynamic = true;
  bool IndexDynamic = true;
  bool DocValuesDynamic = true;
  customAnalysis CustomAnalysis;

  // IndexMapping
  Status Validate() const override;
  std::string MarshalJson() const override;
  std::string DefaultSearchField() const override { return DefaultField; }
  std::string AnalyzerNameForPath(std::string_view path) const override;
  std::shared_ptr<const analysis::Analyzer> AnalyzerNamed(std::string_view name) const override;
  std::shared_ptr<const analysis::DateTimeParser> DateTimeParserNamed(std::string_view name) const override;

  std::string FieldAnalyzer(std::string_view field) const { return AnalyzerNameForPath(field); }
  // The analyzer name for a text field at indexing time: the field
  // mapping's, else the default analyzer along `path` from the type's root
  // mapping, else the mapping's default.
  std::string AnalyzerNameForField(const FieldMapping& fieldMapping, const DocumentMapping& root,
                                   std::span<const std::string> path) const;
  // The mapping of documents of `type`: its entry in TypeMapping, else the
  // default mapping.
  const DocumentMapping& MappingForType(std::string_view type) const;
  // The unnamed field mapping used for a value of `kind` that no field
  // mapping covers.
  FieldMapping DynamicFieldMapping(DynamicValueKind kind) const;

  // Runs the named analyzer over `text`, or gives the cache's error.
  Result<analysis::TokenStream> AnalyzeText(std::string_view analyzerName, std::string_view text) const;

  void AddDocumentMapping(std::string_view type, DocumentMapping documentMapping);
  // Each defines the component in the cache first and, only if that
  // succeeds, records its configuration so it is written with the mapping.
  Status AddCustomCharFilter(std::string_view name, const boost::json::object& config);
  Status AddCustomTokenizer(std::string_view name, const boost::json::object& config);
  Status AddCustomTokenMap(std::string_view name, const boost::json::object& config);
  Status AddCustomTokenFilter(std::string_view name, const boost::json::object& config);
  Status AddCustomAnalyzer(std::string_view name, const boost::json::object& config);
  Status AddCustomDateTimeParser(std::string_view name, const boost::json::object& config);

  // The cache is internally synchronised, so a const mapping may resolve
  // names through it.
  registry::Cache& cache() const { return *cache_; }

 private:
  template <typename T>
  Status addCustom(std::string_view name, const boost::json::object& config, ComponentConfigs& configs);

  std::unique_ptr<registry::Cache> cache_;
};

// Typed forms of NewIndexMapping / ParseIndexMapping for callers that need
// the operations beyond the IndexMapping interface (the mapping editor).
std::shared_ptr<IndexMappingImpl> NewIndexMappingImpl();
Result<std::shared_ptr<IndexMappingImpl>> ParseIndexMappingImpl(std::string_view json);

}  // namespace nimbo::mapping
