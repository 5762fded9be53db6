#pragma once
// The whole index mapping: document mappings per type, the defaults, and
// the index's own analysis components with the cache that resolves
// component names for this index. The mapping owns everything it holds.
//
// A mapping is built by NewIndexMappingImpl or Parse and, in the mapping
// editor, by the Add operations; those are the only writers and must finish
// before the mapping is shared. From then on it is only read (see
// IndexMapping for thread-safety).

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/token.h"
#include "mapping/custom_analysis_config.h"
#include "mapping/document_mapping.h"
#include "mapping/field_mapping.h"
#include "mapping/index_mapping.h"
#include "registry/cache.h"

namespace nimbo::mapping {

class IndexMappingImpl final : public IndexMapping {
 public:
  // Every default, and a new empty cache whose components may read files
  // of `componentFileDirectory` only (none when it is empty).
  explicit IndexMappingImpl(std::filesystem::path componentFileDirectory = {});
  IndexMappingImpl(const IndexMappingImpl&) = delete;
  IndexMappingImpl& operator=(const IndexMappingImpl&) = delete;

  // Decodes the JSON form and defines its custom components in the new
  // mapping's cache.
  static Result<std::unique_ptr<IndexMappingImpl>> Parse(std::string_view json,
                                                         std::filesystem::path componentFileDirectory = {});

  // The decoded settings; the ones the walk and queries use are in
  // IndexMapping.
  const std::map<std::string, DocumentMapping, std::less<>>& TypeMapping() const { return typeMapping_; }
  const DocumentMapping& DefaultMapping() const { return defaultMapping_; }
  const std::string& DefaultAnalyzer() const { return defaultAnalyzer_; }
  const std::string& DefaultDateTimeParser() const { return defaultDateTimeParser_; }
  bool StoreDynamic() const { return storeDynamic_; }
  bool IndexDynamic() const { return indexDynamic_; }
  bool DocValuesDynamic() const { return docValuesDynamic_; }
  const CustomAnalysisConfig& CustomAnalysis() const { return customAnalysis_; }

  // IndexMapping
  Status Validate() const override;
  std::string MarshalJson() const override;
  std::string DefaultSearchField() const override { return defaultField_; }
  std::string AnalyzerNameForPath(std::string_view path) const override;
  std::shared_ptr<const analysis::Analyzer> AnalyzerNamed(std::string_view name) const override;
  std::shared_ptr<const analysis::DateTimeParser> DateTimeParserNamed(std::string_view name) const override;
  std::string_view TypeField() const override { return typeField_; }
  std::string_view DefaultType() const override { return defaultType_; }
  const DocumentMapping& MappingForType(std::string_view type) const override;
  std::string AnalyzerNameForField(const FieldMapping& fieldMapping, const DocumentMapping& root,
                                   std::span<const std::string> path) const override;
  FieldMapping DynamicFieldMapping(DynamicValueKind kind) const override;

  std::string FieldAnalyzer(std::string_view field) const { return AnalyzerNameForPath(field); }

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

 private:
  template <typename T>
  Status addCustom(std::string_view name, const boost::json::object& config, ComponentConfigs& configs);

  std::map<std::string, DocumentMapping, std::less<>> typeMapping_;
  DocumentMapping defaultMapping_;
  std::string typeField_ = "_type";
  std::string defaultType_ = "_default";
  std::string defaultAnalyzer_ = "standard";
  std::string defaultDateTimeParser_ = "dateTimeOptional";
  std::string defaultField_ = "_all";
  bool storeDynamic_ = true;
  bool indexDynamic_ = true;
  bool docValuesDynamic_ = true;
  CustomAnalysisConfig customAnalysis_;
  std::unique_ptr<registry::Cache> cache_;
};

// Typed forms of NewIndexMapping / ParseIndexMapping for callers that need
// the operations beyond the IndexMapping interface (the mapping editor).
std::shared_ptr<IndexMappingImpl> NewIndexMappingImpl(std::filesystem::path componentFileDirectory = {});
Result<std::shared_ptr<IndexMappingImpl>> ParseIndexMappingImpl(std::string_view json,
                                                                std::filesystem::path componentFileDirectory = {});

}  // namespace nimbo::mapping
