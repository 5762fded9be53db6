/*
 * Builds the circle searcher from three pieces in order: the rectangle around the circle, a box
 * searcher over it, and a doc-value distance filter wrapped around that.
 */
#include "search/searcher/geo_point_distance_searcher.h"

#include <string>

#include "geo/geo.h"
#include "search/searcher/filtering_searcher.h"
#include "search/searcher/geo_bounding_box_searcher.h"
#include "search/searcher/geo_point_filter.h"

namespace nimbo::search {

Result<std::unique_ptr<Searcher>> NewGeoPointDistanceSearcher(index::IndexReader& reader, double centerLon,
                                                              double centerLat, double dist, std::string_view field,
                                                              double boost, const SearcherOptions& options) {
  // An invalid centre fails here, before the index is touched.
  NIMBO_ASSIGN_OR_RETURN(const geo::Rect rect, geo::RectFromPointDistance(centerLon, centerLat, dist));
  // Border checks are off: the distance filter below tests every hit against the circle anyway, so
  // a second test at the box's edges would add work without narrowing the result.
  NIMBO_ASSIGN_OR_RETURN(auto box, boxSearcher(reader, rect.TopLeftLon, rect.TopLeftLat, rect.BottomRightLon,
                                               rect.BottomRightLat, field, boost, options, false));
  // A failure to open the doc values drops the box searcher built above.
  NIMBO_ASSIGN_OR_RETURN(auto docValues, reader.DocValueReader({std::string(field)}));
  return NewFilteringSearcher(std::move(box), NewGeoDistanceFilter(std::move(docValues), std::string(field),
                                                                   centerLon, centerLat, dist));
}

}  // namespace nimbo::search
