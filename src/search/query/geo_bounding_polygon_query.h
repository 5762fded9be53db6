#pragma once
// Matches the documents with a geo point inside a polygon.

#include <boost/json/object.hpp>
#include <memory>
#include <vector>

#include "geo/geo.h"
#include "search/query/query.h"

namespace nimbo::search {

class GeoBoundingPolygonQuery final : public Query, public BoostableQuery, public FieldableQuery {
 public:
  explicit GeoBoundingPolygonQuery(std::vector<geo::Point> points) : points_(std::move(points)) {}

  // {"polygon_points": [<point>, ..], "field": .., "boost": ..}; the first
  // element that is not a point fails with "geo polygon point: <element> is
  // not in a valid format".
  static Result<std::unique_ptr<GeoBoundingPolygonQuery>> Decode(const boost::json::object& json);

  const std::vector<geo::Point>& Points() const { return points_; }

  Result<std::unique_ptr<search::Searcher>> Searcher(index::IndexReader& reader, const mapping::IndexMapping& mapping,
                                                     const SearcherOptions& options) const override;
  // Points as {"lon": .., "lat": ..}. "polygon_points" is written even when
  // empty: the member is what makes the JSON form read back as this type.
  void WriteJson(JsonWriter& w) const override;

 private:
  std::vector<geo::Point> points_;
};

}  // namespace nimbo::search
