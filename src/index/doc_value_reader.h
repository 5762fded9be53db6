#pragma once
// Per-document values of a set of fields, for sorting and faceting. Safe
// for use by one task at a time.

#include <functional>
#include <string_view>

#include "util/error.h"

namespace nimbo::index {

// Called once per value; both views are valid only during the call.
using DocValueVisitor = std::function<void(std::string_view field, std::string_view term)>;

class DocValueReader {
 public:
  virtual ~DocValueReader() = default;
  // A document without values for a field causes no call for it.
  virtual Status VisitDocValues(std::string_view id, const DocValueVisitor& visitor) = 0;
};

}  // namespace nimbo::index
