/*
 * Counts each distinct raw term of one field and reports them as term facets.
 */
#include "search/facet/terms_facet_builder.h"

namespace nimbo::search {

void TermsFacetBuilder::count(std::string_view term) {
  ++total_;
  // The transparent hash and equal_to<> let the string_view be looked up without building a
  // string.
  if (auto it = termsCount_.find(term); it != termsCount_.end()) {
    ++it->second;
  } else {
    termsCount_.emplace(std::string(term), 1);
  }
}

FacetResult TermsFacetBuilder::Result() const {
  FacetResult result = emptyResult();
  result.Terms.reserve(termsCount_.size());
  // Terms come out in the map's hash order, not by count.
  for (const auto& [term, count] : termsCount_) result.Terms.push_back(TermFacet{.Term = term, .Count = count});
  return trim(std::move(result));
}

uint64_t TermsFacetBuilder::Size() const {
  constexpr uint64_t kStringHeader = 16;
  uint64_t size = baseSize(sizeof(TermsFacetBuilder));
  // Per term: a string header, its bytes and the count.
  for (const auto& [term, count] : termsCount_) size += kStringHeader + term.size() + sizeof(count);
  return size;
}

std::unique_ptr<TermsFacetBuilder> NewTermsFacetBuilder(std::string field, int size) {
  return std::make_unique<TermsFacetBuilder>(std::move(field), size);
}

}  // namespace nimbo::search
