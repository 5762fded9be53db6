#pragma once
// The index mapping as the rest of the system uses it: read-only once
// built and validated, shared by every user of the index. Safe for
// concurrent use.

#include <memory>
#include <string>
#include <string_view>

#include "util/error.h"

namespace nimbo::analysis {
class Analyzer;
class DateTimeParser;
}  // namespace nimbo::analysis

namespace nimbo::mapping {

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
};

// A mapping with every default.
std::shared_ptr<IndexMapping> NewIndexMapping();
// Parses the mapping's JSON form, filling defaults for absent keys and
// defining its custom analysis components. Errors carry the decoder's or
// the component cache's text.
Result<std::shared_ptr<IndexMapping>> ParseIndexMapping(std::string_view json);

}  // namespace nimbo::mapping
