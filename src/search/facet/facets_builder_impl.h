#pragma once
// The facets of one search by name, fed together: every hit's doc values
// go to every facet, which keeps those of its own field. Made per search by
// the search driver and borrowed by one collector; not synchronised.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "search/facet/facet_builder.h"
#include "search/facet/facet_result.h"
#include "search/facet/facets_builder.h"

namespace nimbo::search {

class FacetsBuilderImpl final : public FacetsBuilder {
 public:
  // Appends the facet under `name`; its field joins the required fields.
  void Add(std::string name, std::unique_ptr<FacetBuilder> facet);

  std::vector<std::string> RequiredFields() const override { return fields_; }
  void StartDoc() override;
  void UpdateVisitor(std::string_view field, std::string_view term) override;
  void EndDoc() override;
  // Built on the first call, after the last hit; later hits are not seen.
  const FacetResults* Results() override;
  uint64_t Size() const override;

 private:
  std::vector<std::string> facetNames_;
  std::vector<std::unique_ptr<FacetBuilder>> facets_;
  std::vector<std::string> fields_;
  std::optional<FacetResults> results_;
};

std::unique_ptr<FacetsBuilderImpl> NewFacetsBuilder();

}  // namespace nimbo::search
