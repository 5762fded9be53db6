/*
 * Builds one facets builder holding a child builder for each requested facet. The kind of child
 * depends on which range list the facet carries. The build fails only when date ranges need the
 * mapping's default date-time parser and it is missing.
 */
#include "nimbo/search_facets.h"

#include "analysis/date_time_parser.h"
#include "search/facet/date_time_facet_builder.h"
#include "search/facet/numeric_facet_builder.h"
#include "search/facet/terms_facet_builder.h"

namespace nimbo {

Result<std::unique_ptr<search::FacetsBuilderImpl>> NewFacetsBuilderFor(const FacetsRequest& facets,
                                                                       const mapping::IndexMapping& mapping) {
  auto builder = search::NewFacetsBuilder();
  std::shared_ptr<const analysis::DateTimeParser> parser;
  for (const auto& [name, facet] : facets) {
    // Numeric ranges win when both lists are set; FacetRequest::Validate rejects that mix.
    if (!facet.NumericRanges.empty()) {
      auto numeric = search::NewNumericFacetBuilder(facet.Field, facet.Size);
      for (const auto& range : facet.NumericRanges) numeric->AddRange(range.Name, range.Min, range.Max);
      builder->Add(name, std::move(numeric));
    } else if (!facet.DateTimeRanges.empty()) {
      // The parser is fetched on the first date facet and reused by every later one.
      if (parser == nullptr) {
        parser = mapping.DateTimeParserNamed("");
        // Without it the ranges' text bounds cannot be read.
        if (parser == nullptr) return Fail("the index mapping's default date time parser is not registered");
      }
      const DateTextParser parse = [&parser](std::string_view text) { return parser->ParseDateTime(text); };
      auto dates = search::NewDateTimeFacetBuilder(facet.Field, facet.Size);
      for (const auto& range : facet.DateTimeRanges) {
        // A text bound that fails to parse is left empty instead of failing the build.
        auto bounds = ParseDates(range, parse);
        dates->AddRange(range.Name, std::move(bounds.Start), std::move(bounds.End));
      }
      builder->Add(name, std::move(dates));
    } else {
      builder->Add(name, search::NewTermsFacetBuilder(facet.Field, facet.Size));
    }
  }
  return builder;
}

}  // namespace nimbo
