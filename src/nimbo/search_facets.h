#pragma once
// Turns a request's facets into the builders one search fills.

#include <memory>

#include "mapping/index_mapping.h"
#include "nimbo/search_request.h"
#include "search/facet/facets_builder_impl.h"
#include "util/error.h"

namespace nimbo {

// One builder per requested facet, under its name: a numeric range facet
// when the request gives numeric ranges, else a date range facet when it
// gives date ranges (their text bounds read by the mapping's default
// date-time parser), else a terms facet.
Result<std::unique_ptr<search::FacetsBuilderImpl>> NewFacetsBuilderFor(const FacetsRequest& facets,
                                                                       const mapping::IndexMapping& mapping);

}  // namespace nimbo
