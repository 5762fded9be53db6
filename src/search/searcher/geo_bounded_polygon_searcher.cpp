/*
 * Builds the polygon searcher in two stages. The polygon's bounding rectangle goes to boxSearcher
 * with border checks on. A doc-value filter then keeps only the hits with a point inside the
 * polygon itself.
 */
#include "search/searcher/geo_bounded_polygon_searcher.h"

#include <string>
#include <vector>

#include "search/searcher/filtering_searcher.h"
#include "search/searcher/geo_bounding_box_searcher.h"
#include "search/searcher/geo_point_filter.h"

namespace nimbo::search {

Result<std::unique_ptr<Searcher>> NewGeoBoundedPolygonSearcher(index::IndexReader& reader,
                                                               std::span<const geo::Point> polygon,
                                                               std::string_view field, double boost,
                                                               const SearcherOptions& options) {
  if (polygon.size() < 3) return Fail("Too few points specified for the polygon boundary");
  NIMBO_ASSIGN_OR_RETURN(const geo::Rect rect, geo::BoundingRectangleForPolygon(polygon));
  // The rectangle is passed as corners, so boxSearcher splits it into two boxes when its left edge
  // lies east of its right.
  NIMBO_ASSIGN_OR_RETURN(auto box, boxSearcher(reader, rect.TopLeftLon, rect.TopLeftLat, rect.BottomRightLon,
                                               rect.BottomRightLat, field, boost, options, true));
  // If the doc-value reader fails to open, the box searcher built above is dropped along with the
  // error.
  NIMBO_ASSIGN_OR_RETURN(auto docValues, reader.DocValueReader({std::string(field)}));
  return NewFilteringSearcher(
      std::move(box), NewGeoPolygonFilter(std::move(docValues), std::string(field),
                                          std::vector<geo::Point>(polygon.begin(), polygon.end())));
}

}  // namespace nimbo::search
