#pragma once
// Per-document values of a set of fields, for sorting and faceting. Safe
// for use by one task at a time.

#include <string_view>

#include "analysed/doc_value_visitor.h"
#include "util/error.h"

namespace nimbo::index {

class DocValueReader {
 public:
  virtual ~DocValueReader() = default;
  // A document without values for a field causes no call for it.
  virtual Status VisitDocValues(std::string_view id, const analysed::DocValueVisitor& visitor) = 0;
};

}  // namespace nimbo::index
