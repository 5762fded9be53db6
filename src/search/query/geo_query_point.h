#pragma once
// Points in geo queries: every form geo::ExtractGeoPoint accepts, except
// that coordinates must be finite, since a query is written back as JSON
// numbers ("nan,1" reads as a point but has no JSON form).

#include <boost/json/value.hpp>
#include <optional>

#include "geo/geo.h"

namespace nimbo::search {

// Null (an absent member) is not a point.
std::optional<geo::Point> ExtractQueryPoint(const boost::json::value* value);

}  // namespace nimbo::search
