#pragma once
// Internal IDs of live documents in ascending order. Safe for use by one
// task at a time.

#include <cstdint>
#include <string_view>

#include "index/index_internal_id.h"
#include "util/error.h"

namespace nimbo::index {

class DocIDReader {
 public:
  virtual ~DocIDReader() = default;
  // Sets `out` to the next ID; false at the end.
  virtual Result<bool> Next(IndexInternalID& out) = 0;
  // Sets `out` to the first ID >= `id`; false when there is none.
  virtual Result<bool> Advance(std::string_view id, IndexInternalID& out) = 0;
  virtual uint64_t Size() const = 0;
  virtual Status Close() = 0;
};

}  // namespace nimbo::index
