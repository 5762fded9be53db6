#pragma once
// Counts every term of a field over the hits, as raw bytes: a numeric
// field counts its prefix-coded terms of every shift.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "search/facet/facet_builder.h"
#include "util/string_hash.h"

namespace nimbo::search {

class TermsFacetBuilder final : public FieldFacetBuilder {
 public:
  // Reports the `size` most frequent terms.
  TermsFacetBuilder(std::string field, int size) : FieldFacetBuilder(std::move(field), size) {}

  FacetResult Result() const override;
  uint64_t Size() const override;

 private:
  void count(std::string_view term) override;

  // A term costs an allocation the first time it is seen only.
  std::unordered_map<std::string, uint64_t, StringHash, std::equal_to<>> termsCount_;
};

std::unique_ptr<TermsFacetBuilder> NewTermsFacetBuilder(std::string field, int size);

}  // namespace nimbo::search
