#pragma once
// Filters that accept a hit when one of its geo points in a field lies in
// a shape: a box, a circle or a polygon. The points come from the field's
// doc values (full-precision terms only; a term that does not decode is
// skipped). A hit whose values cannot be read, or that has no point, is
// rejected. Each filter owns its doc-value reader; the index reader that
// opened it must outlive the filter.

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "geo/geo.h"
#include "index/doc_value_reader.h"
#include "search/searcher/filtering_searcher.h"

namespace nimbo::search {

// Inside the box, edges included, with the geo tolerance.
FilterFunc NewGeoRectangleFilter(std::unique_ptr<index::DocValueReader> docValues, std::string field, double minLon,
                                 double minLat, double maxLon, double maxLat);

// Within `meters` of the centre along the great circle.
FilterFunc NewGeoDistanceFilter(std::unique_ptr<index::DocValueReader> docValues, std::string field,
                                double centerLon, double centerLat, double meters);

// Inside the polygon by the even-odd rule, or on one of its vertices (within
// the geo tolerance). A polygon of fewer than three vertices accepts
// nothing.
FilterFunc NewGeoPolygonFilter(std::unique_ptr<index::DocValueReader> docValues, std::string field,
                               std::vector<geo::Point> polygon);

// The polygon test itself, for one point.
bool GeoPolygonContains(std::span<const geo::Point> polygon, geo::Point p);

}  // namespace nimbo::search
