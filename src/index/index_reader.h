#pragma once
// A consistent point-in-time view of an engine's index. Safe for use by one
// task at a time; must be closed.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "index/document.h"
#include "index/field_dict.h"
#include "util/error.h"

namespace nimbo::index {

class IndexReader {
 public:
  virtual ~IndexReader() = default;

  // The stored fields of the document; nullptr without error when it does
  // not exist.
  virtual Result<std::unique_ptr<Document>> StoredDocument(std::string_view id) = 0;
  virtual Result<uint64_t> DocCount() = 0;
  virtual Result<std::vector<std::string>> Fields() = 0;
  virtual Result<std::optional<std::string>> GetInternal(std::string_view key) = 0;

  // All terms of the field.
  virtual Result<std::unique_ptr<FieldDict>> FieldDictAll(std::string_view field) = 0;
  // Terms t with start <= t < (end with its last byte increased by one), so
  // the end term and every term that begins with it are included; an empty
  // bound leaves that side open.
  virtual Result<std::unique_ptr<FieldDict>> FieldDictRange(std::string_view field,
                                                            std::string_view start,
                                                            std::string_view end) = 0;
  virtual Result<std::unique_ptr<FieldDict>> FieldDictPrefix(std::string_view field,
                                                             std::string_view prefix) = 0;

  virtual Status Close() = 0;
};

}  // namespace nimbo::index
