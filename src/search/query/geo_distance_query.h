#pragma once
// Matches the documents with a geo point within a distance ("10km", a bare
// number is meters) of a centre.

#include <boost/json/object.hpp>
#include <memory>
#include <string>

#include "geo/geo.h"
#include "search/query/query.h"

namespace nimbo::search {

class GeoDistanceQuery final : public Query, public BoostableQuery, public FieldableQuery {
 public:
  GeoDistanceQuery(geo::Point location, std::string distance) : location_(location), distance_(std::move(distance)) {}

  // {"location": <point>, "distance": .., "field": .., "boost": ..}; a
  // location that is not a point fails with "geo location not in a valid
  // format".
  static Result<std::unique_ptr<GeoDistanceQuery>> Decode(const boost::json::object& json);

  geo::Point Location() const { return location_; }
  const std::string& Distance() const { return distance_; }

  Result<std::unique_ptr<search::Searcher>> Searcher(index::IndexReader& reader, const mapping::IndexMapping& mapping,
                                                     const SearcherOptions& options) const override;
  // The location as [lon, lat]. "distance" is written even when empty: the
  // member is what makes the JSON form read back as this type.
  void WriteJson(JsonWriter& w) const override;

 private:
  geo::Point location_;
  std::string distance_;
};

}  // namespace nimbo::search
