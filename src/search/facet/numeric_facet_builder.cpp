/*
 * Decodes full-precision numeric terms, counts them into the named ranges of a
 * NumericFacetBuilder, then reports the ranges that counted anything.
 */
#include "search/facet/numeric_facet_builder.h"

#include "numeric/float_sortable.h"
#include "numeric/prefix_coded.h"

namespace nimbo::search {

std::optional<int64_t> FullPrecisionValue(std::string_view term) {
  // The shift byte is checked first: most terms of a numeric field are
  // coarser ones, and passing over them must cost no error value.
  if (term.empty() || static_cast<unsigned char>(term[0]) != numeric::kShiftStartInt64) return std::nullopt;
  auto value = numeric::PrefixCodedInt64(term);
  // A term with the right shift byte that still fails to decode is passed over like any other.
  if (!value) return std::nullopt;
  return *value;
}

void NumericFacetBuilder::AddRange(std::string name, std::optional<double> min, std::optional<double> max) {
  ranges_.Add(std::move(name), NumericBounds{.Min = min, .Max = max});
}

void NumericFacetBuilder::count(std::string_view term) {
  // total_ grows by the number of ranges that held the value, not by one: with ranges [0, 10) and
  // [5, 20), a value of 7 adds 2.
  if (auto value = FullPrecisionValue(term)) total_ += ranges_.Count(numeric::Int64ToFloat64(*value));
}

FacetResult NumericFacetBuilder::Result() const {
  FacetResult result = emptyResult();
  for (const auto& range : ranges_.Ranges()) {
    // Ranges that held no value are left out of the result.
    if (range.Count == 0) continue;
    result.NumericRanges.push_back(
        NumericRangeFacet{.Name = range.Name, .Min = range.Bounds.Min, .Max = range.Bounds.Max, .Count = range.Count});
  }
  return trim(std::move(result));
}

uint64_t NumericFacetBuilder::Size() const { return baseSize(sizeof(NumericFacetBuilder)) + ranges_.Size(); }

std::unique_ptr<NumericFacetBuilder> NewNumericFacetBuilder(std::string field, int size) {
  return std::make_unique<NumericFacetBuilder>(std::move(field), size);
}

}  // namespace nimbo::search
