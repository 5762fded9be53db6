/*
 * Turns a JSON value into a geo point, rejecting null input and any point with a non-finite
 * coordinate.
 */
#include "search/query/geo_query_point.h"

#include <cmath>

namespace nimbo::search {

std::optional<geo::Point> ExtractQueryPoint(const boost::json::value* value) {
  if (value == nullptr) return std::nullopt;
  const auto point = geo::ExtractGeoPoint(*value);
  if (!point || !std::isfinite(point->Lon) || !std::isfinite(point->Lat)) return std::nullopt;
  return point;
}

}  // namespace nimbo::search
