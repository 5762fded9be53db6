/*
 * Reads a geo distance query from JSON, builds its searcher and writes it back. Decode reads the
 * centre as a raw JSON value and the distance as an unparsed string. Searcher parses the distance
 * into meters each time it runs, so a malformed distance is only reported then, as the error from
 * geo::ParseDistance.
 */
#include "search/query/geo_distance_query.h"

#include "search/query/geo_query_point.h"
#include "search/query/member_decoder.h"
#include "search/searcher/geo_point_distance_searcher.h"
#include "util/json_writer.h"

namespace nimbo::search {

Result<std::unique_ptr<GeoDistanceQuery>> GeoDistanceQuery::Decode(const boost::json::object& json) {
  auto query = std::make_unique<GeoDistanceQuery>(geo::Point{}, std::string());
  const boost::json::value* location = nullptr;
  NIMBO_RETURN_IF_ERROR(DecodeMembers(json, "GeoDistanceQuery",
                                      {{"location", &location},
                                       {"distance", &query->distance_},
                                       {"field", &query->field_},
                                       {"boost", &query->boost_}}));
  const auto point = ExtractQueryPoint(location);
  // A missing location also lands here, because ExtractQueryPoint treats null as not a point.
  if (!point) return Fail("geo location not in a valid format");
  query->location_ = *point;
  return query;
}

Result<std::unique_ptr<search::Searcher>> GeoDistanceQuery::Searcher(index::IndexReader& reader,
                                                                     const mapping::IndexMapping& mapping,
                                                                     const SearcherOptions& options) const {
  // Parsing happens here rather than in Decode, so the original distance text survives a
  // write-back unchanged.
  NIMBO_ASSIGN_OR_RETURN(const double meters, geo::ParseDistance(distance_));
  return NewGeoPointDistanceSearcher(reader, location_.Lon, location_.Lat, meters, SearchField(mapping), Boost(),
                                     options);
}

void GeoDistanceQuery::WriteJson(JsonWriter& w) const {
  w.BeginObject();
  // Written in array form, longitude first.
  w.Key("location").BeginArray().Double(location_.Lon).Double(location_.Lat).EndArray();
  w.Key("distance").String(distance_);
  WriteField(w);
  WriteBoost(w);
  w.EndObject();
}

}  // namespace nimbo::search
