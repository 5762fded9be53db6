#pragma once
// Matches the documents with a geo point inside a box given by its
// top-left and bottom-right corners. A box whose right edge lies west of
// its left edge crosses the 180° meridian.

#include <boost/json/object.hpp>
#include <memory>
#include <vector>

#include "geo/geo.h"
#include "search/query/query.h"
#include "search/searcher/geo_bounding_box_searcher.h"

namespace nimbo::search {

class GeoBoundingBoxQuery final : public Query, public BoostableQuery, public FieldableQuery {
 public:
  GeoBoundingBoxQuery(geo::Point topLeft, geo::Point bottomRight) : topLeft_(topLeft), bottomRight_(bottomRight) {}

  // {"top_left": <point>, "bottom_right": <point>, "field": .., "boost": ..};
  // a corner that is not a point fails with "geo location top_left not in
  // a valid format" (or bottom_right).
  static Result<std::unique_ptr<GeoBoundingBoxQuery>> Decode(const boost::json::object& json);

  geo::Point TopLeft() const { return topLeft_; }
  geo::Point BottomRight() const { return bottomRight_; }

  // The boxes to search: one, or two split at the 180° meridian.
  using Box = GeoBox;
  std::vector<Box> Boxes() const;

  Result<std::unique_ptr<search::Searcher>> Searcher(index::IndexReader& reader, const mapping::IndexMapping& mapping,
                                                     const SearcherOptions& options) const override;
  // Corners as [lon, lat].
  void WriteJson(JsonWriter& w) const override;

 private:
  geo::Point topLeft_;
  geo::Point bottomRight_;
};

}  // namespace nimbo::search
