#pragma once
// The index mapping as the rest of the system uses it: read-only once
// built and validated, shared by every user of the index.

#include <memory>
#include <string>
#include <string_view>

#include "util/error.h"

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
};

// A mapping with every default.
std::shared_ptr<IndexMapping> NewIndexMapping();
// Parses the mapping's JSON form, filling defaults for absent keys. Errors
// carry the decoder's text.
Result<std::shared_ptr<IndexMapping>> ParseIndexMapping(std::string_view json);

}  // namespace nimbo::mapping
