#pragma once
// Counts the numbers of a field into named ranges [min, max), either bound
// open when absent. Only full-precision terms (prefix-coded at shift 0)
// are numbers; the field's coarser terms and any other bytes are passed
// over, though they still make the hit count as having a value.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "search/facet/facet_builder.h"
#include "search/facet/named_ranges.h"

namespace nimbo::search {

struct NumericBounds {
  std::optional<double> Min;
  std::optional<double> Max;

  bool Contains(double value) const { return (!Min || value >= *Min) && (!Max || value < *Max); }
};

class NumericFacetBuilder final : public FieldFacetBuilder {
 public:
  NumericFacetBuilder(std::string field, int size) : FieldFacetBuilder(std::move(field), size) {}

  void AddRange(std::string name, std::optional<double> min, std::optional<double> max);

  FacetResult Result() const override;
  uint64_t Size() const override;

 private:
  void count(std::string_view term) override;

  NamedRanges<NumericBounds> ranges_;
};

std::unique_ptr<NumericFacetBuilder> NewNumericFacetBuilder(std::string field, int size);

// The number a doc-value term stands for, when it is a full-precision
// numeric term.
std::optional<int64_t> FullPrecisionValue(std::string_view term);

}  // namespace nimbo::search
