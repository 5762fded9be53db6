#pragma once
// Iteration over the terms of one field, in ascending byte order.

#include <optional>

#include "analysed/dict_entry.h"
#include "util/error.h"

namespace nimbo::index {

class FieldDict {
 public:
  virtual ~FieldDict() = default;
  // The next entry, or nullopt at the end.
  virtual Result<std::optional<analysed::DictEntry>> Next() = 0;
  virtual Status Close() = 0;
};

}  // namespace nimbo::index
