#pragma once
// Iteration over the terms of one field, in ascending byte order.

#include <cstdint>
#include <optional>
#include <string>

#include "util/error.h"

namespace nimbo::index {

struct DictEntry {
  std::string Term;
  uint64_t Count = 0;  // documents in which the term occurs in the field
};

class FieldDict {
 public:
  virtual ~FieldDict() = default;
  // The next entry, or nullopt at the end.
  virtual Result<std::optional<DictEntry>> Next() = 0;
  virtual Status Close() = 0;
};

}  // namespace nimbo::index
