#pragma once
// Optional reader capability of engines that keep an index as rows: dumps
// every stored row of one document, for debugging.

#include <functional>
#include <string_view>

#include "util/error.h"

namespace nimbo::index {

class RowDumpReader {
 public:
  virtual ~RowDumpReader() = default;
  // Calls `visit` with each row's key and value bytes in order; the views
  // are valid during the call only. `visit` returns false to stop early.
  virtual Status DumpDoc(std::string_view id,
                         const std::function<bool(std::string_view key, std::string_view value)>& visit) = 0;
};

}  // namespace nimbo::index
