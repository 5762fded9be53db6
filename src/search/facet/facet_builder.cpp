#include "search/facet/facet_builder.h"

namespace nimbo::search {

FacetResult FieldFacetBuilder::emptyResult() const {
  FacetResult result;
  result.Field = field_;
  result.Total = total_;
  result.Missing = missing_;
  return result;
}

FacetResult FieldFacetBuilder::trim(FacetResult result) const {
  // Every counted value went into an entry, so what the trimmed entries
  // held is exactly the total less what is kept.
  result.Other = 0;
  result.Fixup(size_);
  return result;
}

uint64_t FieldFacetBuilder::baseSize(uint64_t ownSize) const {
  constexpr uint64_t kReference = 8;
  return ownSize + kReference + field_.size();
}

}  // namespace nimbo::search
