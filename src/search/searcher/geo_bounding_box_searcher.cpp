/*
 * Turns lon/lat boxes into searchers over indexed geo cell terms. NewGeoBoundingBoxSearcher takes
 * a box by its edges and asks ComputeGeoRange for the cells covering it. It then joins a filtered
 * searcher over the border cells with an unfiltered one over the inner cells. boxSearcher is the
 * entry point for boxes given by corners: geoBoxesForCorners splits a box that crosses the 180°
 * meridian, and each part gets its own bounding-box searcher.
 */
#include "search/searcher/geo_bounding_box_searcher.h"

#include <string>

#include "geo/geo.h"
#include "search/searcher/disjunction_searcher.h"
#include "search/searcher/filtering_searcher.h"
#include "search/searcher/geo_point_filter.h"
#include "search/searcher/geo_range_compute.h"
#include "search/searcher/match_none_searcher.h"
#include "search/searcher/multi_term_searcher.h"

namespace nimbo::search {

Result<std::unique_ptr<Searcher>> NewGeoBoundingBoxSearcher(index::IndexReader& reader, double minLon,
                                                            double minLat, double maxLon, double maxLat,
                                                            std::string_view field, double boost,
                                                            const SearcherOptions& options, bool checkBoundaries) {
  // The walk starts from the whole Morton space, term 0 at the top shift. The reader lets it skip
  // cells the field does not hold.
  NIMBO_ASSIGN_OR_RETURN(GeoCellTerms cells, ComputeGeoRange(0, GeoBitsShift1Minus1, minLon, minLat, maxLon, maxLat,
                                                             checkBoundaries, &reader, field));
  NIMBO_ASSIGN_OR_RETURN(auto docValues, reader.DocValueReader({std::string(field)}));

  // The cells come from the field's own dictionary and may be many (a long
  // thin box): the clause limit, which guards against queries that expand
  // without bound, does not apply to them.
  std::vector<std::unique_ptr<Searcher>> parts;
  // OnBoundary is filled only when checkBoundaries is set; otherwise ComputeGeoRange puts every
  // cell in NotOnBoundary.
  if (!cells.OnBoundary.empty()) {
    NIMBO_ASSIGN_OR_RETURN(auto boundary,
                           NewMultiTermSearcher(reader, cells.OnBoundary, field, boost, options, false));
    // The doc-value reader moves into this filter, the only one built.
    parts.push_back(NewFilteringSearcher(
        std::move(boundary),
        NewGeoRectangleFilter(std::move(docValues), std::string(field), minLon, minLat, maxLon, maxLat)));
  }
  if (!cells.NotOnBoundary.empty()) {
    NIMBO_ASSIGN_OR_RETURN(auto inner, NewMultiTermSearcher(reader, cells.NotOnBoundary, field, boost, options, false));
    parts.push_back(std::move(inner));
  }
  // When no cell of the box is indexed, the result is a searcher that matches nothing, rather than
  // a disjunction with no children.
  if (parts.empty()) return NewMatchNoneSearcher(reader);
  // A single part is returned as is, without a disjunction around it.
  if (parts.size() == 1) return std::move(parts[0]);
  // With min 0, a hit from either part is enough.
  return NewDisjunctionSearcher(reader, std::move(parts), 0, options, true);
}

std::vector<GeoBox> geoBoxesForCorners(double topLeftLon, double topLeftLat, double bottomRightLon,
                                       double bottomRightLat) {
  // A left edge east of the right edge means the box wraps across the 180° meridian. For example,
  // top-left lon 170 and bottom-right lon -170 give one box from kMinLon to -170 and another from
  // 170 to kMaxLon, both with the same latitude range.
  if (topLeftLon > bottomRightLon) {
    return {GeoBox{geo::kMinLon, bottomRightLat, bottomRightLon, topLeftLat},
            GeoBox{topLeftLon, bottomRightLat, geo::kMaxLon, topLeftLat}};
  }
  // GeoBox lists west, south, east, north, so the bottom-right latitude is the south edge and the
  // top-left latitude the north edge.
  return {GeoBox{topLeftLon, bottomRightLat, bottomRightLon, topLeftLat}};
}

Result<std::unique_ptr<Searcher>> boxSearcher(index::IndexReader& reader, double topLeftLon, double topLeftLat,
                                              double bottomRightLon, double bottomRightLat, std::string_view field,
                                              double boost, const SearcherOptions& options, bool checkBoundaries) {
  std::vector<std::unique_ptr<Searcher>> boxes;
  for (const GeoBox& box : geoBoxesForCorners(topLeftLon, topLeftLat, bottomRightLon, bottomRightLat)) {
    // A failure drops (and so closes) the boxes built before it.
    NIMBO_ASSIGN_OR_RETURN(auto searcher, NewGeoBoundingBoxSearcher(reader, box.MinLon, box.MinLat, box.MaxLon,
                                                                    box.MaxLat, field, boost, options,
                                                                    checkBoundaries));
    boxes.push_back(std::move(searcher));
  }
  // One box needs no disjunction.
  if (boxes.size() == 1) return std::move(boxes[0]);
  // The two halves of a wrapped box are joined with min 0, so a point in either half matches.
  return NewDisjunctionSearcher(reader, std::move(boxes), 0, options, true);
}

}  // namespace nimbo::search
