/*
 * Reads a geo polygon query from JSON, builds its searcher and writes it back. Decode reads the
 * points array as a raw value and turns each element into a geo point, keeping their order.
 * Searcher hands those points, the resolved field and the boost to NewGeoBoundedPolygonSearcher.
 */
#include "search/query/geo_bounding_polygon_query.h"

#include <fmt/format.h>

#include "search/query/geo_query_point.h"
#include "search/query/member_decoder.h"
#include "search/searcher/geo_bounded_polygon_searcher.h"
#include "util/json_writer.h"
#include "util/text_form.h"

namespace nimbo::search {

Result<std::unique_ptr<GeoBoundingPolygonQuery>> GeoBoundingPolygonQuery::Decode(const boost::json::object& json) {
  auto query = std::make_unique<GeoBoundingPolygonQuery>(std::vector<geo::Point>());
  const boost::json::value* points = nullptr;
  NIMBO_RETURN_IF_ERROR(DecodeMembers(
      json, "GeoBoundingPolygonQuery",
      {{"polygon_points", &points}, {"field", &query->field_}, {"boost", &query->boost_}}));
  // An absent polygon_points is not an error: the query is returned with no points.
  if (points == nullptr) return query;
  if (!points->is_array()) {
    // A present but non-array value fails with the decoder's type-mismatch message for this
    // member.
    return Fail(UnmarshalError(*points, "GeoBoundingPolygonQuery", "polygon_points", "[]interface {}"));
  }
  query->points_.reserve(points->get_array().size());
  for (const auto& element : points->get_array()) {
    // The element's address is never null, so a JSON null element reaches ExtractGeoPoint and is
    // rejected there if it is not a point.
    const auto point = ExtractQueryPoint(&element);
    // The error quotes the offending element as JSON, and decoding stops at the first bad one.
    if (!point) return Fail(fmt::format("geo polygon point: {} is not in a valid format", FormatJsonValue(element)));
    query->points_.push_back(*point);
  }
  return query;
}

Result<std::unique_ptr<search::Searcher>> GeoBoundingPolygonQuery::Searcher(index::IndexReader& reader,
                                                                            const mapping::IndexMapping& mapping,
                                                                            const SearcherOptions& options) const {
  return NewGeoBoundedPolygonSearcher(reader, points_, SearchField(mapping), Boost(), options);
}

void GeoBoundingPolygonQuery::WriteJson(JsonWriter& w) const {
  w.BeginObject().Key("polygon_points").BeginArray();
  for (const geo::Point& point : points_) {
    // Each point is written as an object with named coordinates, not as an array.
    w.BeginObject().Key("lon").Double(point.Lon).Key("lat").Double(point.Lat).EndObject();
  }
  w.EndArray();
  WriteField(w);
  WriteBoost(w);
  w.EndObject();
}

}  // namespace nimbo::search
