#pragma once
// The document as engines see it: an ID plus fields to analyse and store.
// The concrete field kinds live with the document model; engines only use
// these interfaces.

#include <cstdint>
#include <string>
#include <string_view>

namespace nimbo::index {

class Document {
 public:
  virtual ~Document() = default;
  virtual std::string_view ID() const = 0;
  // Estimated memory size in bytes, used to bound batches.
  virtual uint64_t Size() const = 0;
};

}  // namespace nimbo::index
