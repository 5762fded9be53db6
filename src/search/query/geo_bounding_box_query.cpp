/*
 * Reads a geo bounding-box query from JSON, splits the box into searchable pieces, builds its
 * searcher and writes it back. Decode reads the two corners as raw JSON values, since a point can
 * take several forms, and then turns each one into a geo point. Boxes and Searcher pass the
 * corners in the same order: left lon, top lat, right lon, bottom lat.
 */
#include "search/query/geo_bounding_box_query.h"

#include "search/query/geo_query_point.h"
#include "search/query/member_decoder.h"
#include "util/json_writer.h"

namespace nimbo::search {

Result<std::unique_ptr<GeoBoundingBoxQuery>> GeoBoundingBoxQuery::Decode(const boost::json::object& json) {
  auto query = std::make_unique<GeoBoundingBoxQuery>(geo::Point{}, geo::Point{});
  // Left null when the member is absent; ExtractQueryPoint then rejects it, so a missing corner
  // fails just as a malformed one does.
  const boost::json::value* topLeft = nullptr;
  const boost::json::value* bottomRight = nullptr;
  NIMBO_RETURN_IF_ERROR(DecodeMembers(json, "GeoBoundingBoxQuery",
                                      {{"top_left", &topLeft},
                                       {"bottom_right", &bottomRight},
                                       {"field", &query->field_},
                                       {"boost", &query->boost_}}));
  // top_left is checked first, so when both corners are bad only the top_left error is reported.
  const auto topLeftPoint = ExtractQueryPoint(topLeft);
  if (!topLeftPoint) return Fail("geo location top_left not in a valid format");
  const auto bottomRightPoint = ExtractQueryPoint(bottomRight);
  if (!bottomRightPoint) return Fail("geo location bottom_right not in a valid format");
  // The corners are stored only after both have been checked, so a failed decode never returns a
  // half-filled box.
  query->topLeft_ = *topLeftPoint;
  query->bottomRight_ = *bottomRightPoint;
  return query;
}

std::vector<GeoBoundingBoxQuery::Box> GeoBoundingBoxQuery::Boxes() const {
  return geoBoxesForCorners(topLeft_.Lon, topLeft_.Lat, bottomRight_.Lon, bottomRight_.Lat);
}

Result<std::unique_ptr<search::Searcher>> GeoBoundingBoxQuery::Searcher(index::IndexReader& reader,
                                                                        const mapping::IndexMapping& mapping,
                                                                        const SearcherOptions& options) const {
  return boxSearcher(reader, topLeft_.Lon, topLeft_.Lat, bottomRight_.Lon, bottomRight_.Lat, SearchField(mapping),
                     Boost(), options, true);
}

void GeoBoundingBoxQuery::WriteJson(JsonWriter& w) const {
  w.BeginObject();
  // Written in array form, longitude first.
  w.Key("top_left").BeginArray().Double(topLeft_.Lon).Double(topLeft_.Lat).EndArray();
  w.Key("bottom_right").BeginArray().Double(bottomRight_.Lon).Double(bottomRight_.Lat).EndArray();
  WriteField(w);
  WriteBoost(w);
  w.EndObject();
}

}  // namespace nimbo::search
