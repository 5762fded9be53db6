#pragma once
// The index mapping as the rest of the system uses it: the query side
// (default search field, analyzer for a path, components by name) and the
// document walk (document types, their root mappings, analyzer choice and
// dynamic field mappings).
//
// Thread-safety: every operation is const and only reads the mapping, so
// one mapping is safe for concurrent use by any number of indexing and
// search requests. Names resolve through the mapping's component cache,
// which is internally synchronised. A mapping is shared only once it is
// built; the operations that build it belong to the implementation.

#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "util/error.h"

namespace nimbo::analysis {
class Analyzer;
class DateTimeParser;
}  // namespace nimbo::analysis

namespace nimbo::mapping {

class DocumentMapping;
class FieldMapping;

// The kinds of values the document walk maps without an explicit mapping.
enum class DynamicValueKind { Text, DateTime, Number, Boolean };

class IndexMapping {
 public:
  virtual ~IndexMapping() = default;

  // Checks the mapping against its component cache; the first error wins.
  virtual Status Validate() const = 0;
  // The mapping's JSON form, as stored under "_mapping" and returned by the
  // REST API.
  virtual std::string MarshalJson() const = 0;
  virtual std::string DefaultSearchField() const = 0;
  // The analyzer to use at query time for a dotted field path.
  virtual std::string AnalyzerNameForPath(std::string_view path) const = 0;
  // The analyzer of that name from the mapping's cache; null when it cannot
  // be resolved.
  virtual std::shared_ptr<const analysis::Analyzer> AnalyzerNamed(std::string_view name) const = 0;
  // The date-time parser of that name (empty: the mapping's default); null
  // when it cannot be resolved.
  virtual std::shared_ptr<const analysis::DateTimeParser> DateTimeParserNamed(std::string_view name) const = 0;

  // The operations below serve the document walk. References and views
  // they return point into the mapping and live as long as it does.

  // Dotted path of the member whose string value names a document's type.
  virtual std::string_view TypeField() const = 0;
  // The type of documents whose type member is missing or not a string.
  virtual std::string_view DefaultType() const = 0;
  // The root mapping of documents of `type`: its type mapping, else the
  // default mapping.
  virtual const DocumentMapping& MappingForType(std::string_view type) const = 0;
  // The analyzer name for a text field at indexing time: the field
  // mapping's, else the default analyzer along `path` from the type's root
  // mapping, else the mapping's default.
  virtual std::string AnalyzerNameForField(const FieldMapping& fieldMapping, const DocumentMapping& root,
                                           std::span<const std::string> path) const = 0;
  // The unnamed field mapping used for a value of `kind` that no field
  // mapping covers.
  virtual FieldMapping DynamicFieldMapping(DynamicValueKind kind) const = 0;
};

// A mapping with every default. Its analysis components may read files of
// `componentFileDirectory` only (none when it is empty): the directory is
// the process's setting, never the mapping's.
std::shared_ptr<IndexMapping> NewIndexMapping(std::filesystem::path componentFileDirectory = {});
// Parses the mapping's JSON form, filling defaults for absent keys and
// defining its custom analysis components. Errors carry the decoder's or
// the component cache's text.
Result<std::shared_ptr<IndexMapping>> ParseIndexMapping(std::string_view json,
                                                        std::filesystem::path componentFileDirectory = {});

}  // namespace nimbo::mapping
