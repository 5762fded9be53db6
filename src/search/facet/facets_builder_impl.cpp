/*
 * Fans one search's hit stream out to a list of named facets and gathers their results. Add keeps
 * three parallel vectors, so index i names, holds and gives the field of the same facet. Every
 * StartDoc, UpdateVisitor and EndDoc goes to each facet in Add order, and each facet keeps only
 * its own field's terms.
 */
#include "search/facet/facets_builder_impl.h"

namespace nimbo::search {

void FacetsBuilderImpl::Add(std::string name, std::unique_ptr<FacetBuilder> facet) {
  fields_.push_back(facet->Field());
  facetNames_.push_back(std::move(name));
  facets_.push_back(std::move(facet));
}

void FacetsBuilderImpl::StartDoc() {
  for (auto& facet : facets_) facet->StartDoc();
}

void FacetsBuilderImpl::UpdateVisitor(std::string_view field, std::string_view term) {
  for (auto& facet : facets_) facet->UpdateVisitor(field, term);
}

void FacetsBuilderImpl::EndDoc() {
  for (auto& facet : facets_) facet->EndDoc();
}

// Cached: the second and later calls return the same object without asking the facets again.
const FacetResults* FacetsBuilderImpl::Results() {
  if (!results_) {
    results_.emplace();
    for (size_t i = 0; i < facets_.size(); ++i) results_->Add(facetNames_[i], facets_[i]->Result());
  }
  return &*results_;
}

uint64_t FacetsBuilderImpl::Size() const {
  constexpr uint64_t kStringHeader = 16;
  uint64_t size = sizeof(FacetsBuilderImpl);
  for (size_t i = 0; i < facets_.size(); ++i) {
    size += facets_[i]->Size() + kStringHeader + facetNames_[i].size();
  }
  for (const auto& field : fields_) size += kStringHeader + field.size();
  return size;
}

std::unique_ptr<FacetsBuilderImpl> NewFacetsBuilder() { return std::make_unique<FacetsBuilderImpl>(); }

}  // namespace nimbo::search
