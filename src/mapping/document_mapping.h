#pragma once
// One level of a document: a type's root or one nested object. Owns its
// sub-document mappings and field mappings.

#include <boost/json/value.hpp>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "mapping/field_mapping.h"
#include "util/error.h"

namespace nimbo::mapping {

class DocumentMapping {
 public:
  DocumentMapping() = default;
  DocumentMapping(const DocumentMapping& other);
  DocumentMapping& operator=(const DocumentMapping& other);
  DocumentMapping(DocumentMapping&&) = default;
  DocumentMapping& operator=(DocumentMapping&&) = default;

  // false: nothing at or below this level is indexed.
  bool Enabled = true;
  // true: values below this level without an explicit mapping are mapped
  // dynamically.
  bool Dynamic = true;
  // Sub-document mappings by object key; never null.
  std::map<std::string, std::unique_ptr<DocumentMapping>, std::less<>> Properties;
  // Ways of indexing the value at this level's own path.
  std::vector<FieldMapping> Fields;
  // Analyzer for text at or below this level unless a deeper level or the
  // field names one.
  std::string DefaultAnalyzer;
  // Kept and written back; no effect on JSON documents.
  std::string StructTagKey;

  void AddSubDocumentMapping(std::string_view property, DocumentMapping documentMapping);
  // Appends to the property's field mappings, creating the property (enabled
  // and dynamic) when it is new.
  void AddFieldMappingsAt(std::string_view property, std::vector<FieldMapping> fieldMappings);
  void AddFieldMapping(FieldMapping fieldMapping);

  // The lookups below return pointers into this mapping, valid while it is
  // not changed.

  // The mapping reached by following every element of the dotted path
  // through Properties, or null when an element is missing.
  const DocumentMapping* DocumentMappingForPath(std::string_view path) const;
  // The deepest mapping reached by following the path's elements as far as
  // they are found (this one when the first is missing).
  const DocumentMapping* ClosestDocumentMapping(std::string_view path) const;
  // The field mapping that a query-time field path names, or null.
  const FieldMapping* FieldDescribedByPath(std::string_view path) const;
  // The last non-empty DefaultAnalyzer met walking `path` from this level
  // (this level's own included); may be empty.
  std::string DefaultAnalyzerForPath(std::span<const std::string> path) const;

  // Decodes a document mapping; enabled and dynamic unless it says
  // otherwise, at every level. Null gives the default mapping. `key` names
  // the mapping in decoding errors.
  static Result<DocumentMapping> Parse(const boost::json::value& json, bool strict, std::string_view key);
  void WriteJson(JsonWriter& writer) const;
  // This level's analyzer, then the sub-documents, then the field mappings.
  Status Validate(registry::Cache& cache) const;
};

// Splits a dotted path; empty elements are kept ("a..b" has three).
std::vector<std::string> SplitPath(std::string_view path);

}  // namespace nimbo::mapping
