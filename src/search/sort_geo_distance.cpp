/*
 * Computes a geo-distance sort value for each hit. UpdateVisitor keeps the hit's first
 * full-precision point term. Value decodes it, measures the distance from Lon/Lat, converts it to
 * the unit, and codes it so that bytes sort like distances. Value also resets the state for the
 * next hit.
 */
#include "search/sort_geo_distance.h"

#include "geo/geo.h"
#include "numeric/float_sortable.h"
#include "numeric/prefix_coded.h"
#include "search/sort_numeric_term.h"
#include "util/json_writer.h"

namespace nimbo::search {

std::unique_ptr<SearchSort> SortGeoDistance::Copy() const {
  return std::make_unique<SortGeoDistance>(Field, Desc, Lon, Lat, Unit, unitMult_);
}

void SortGeoDistance::UpdateVisitor(std::string_view field, std::string_view term) {
  // After the first point is taken, later terms of the same hit are skipped.
  if (havePoint_ || field != Field || !IsFullPrecisionNumber(term)) return;
  point_.assign(term);
  havePoint_ = true;
}

std::string SortGeoDistance::Value(const DocumentMatch&) {
  // A hit with no point sorts as the greatest distance.
  if (!havePoint_) return std::string(maxDistance);
  // The reset happens before decoding, so a term that fails to decode does not carry over to the
  // next hit.
  havePoint_ = false;
  const auto hash = numeric::PrefixCodedInt64(point_);
  if (!hash) return std::string(maxDistance);
  const uint64_t morton = static_cast<uint64_t>(*hash);
  // The haversine result is multiplied by 1000 to give metres.
  double distance = geo::Haversin(Lon, Lat, geo::MortonUnhashLon(morton), geo::MortonUnhashLat(morton)) * 1000;
  // A multiplier of 0 skips the division and leaves the distance in metres.
  if (unitMult_ != 0) distance /= unitMult_;
  return numeric::MustNewPrefixCodedInt64(numeric::Float64ToInt64(distance), 0);
}

void SortGeoDistance::WriteJson(JsonWriter& w) const {
  w.BeginObject().Key("by").String("geo_distance").Key("field").String(Field);
  w.Key("location").BeginObject().Key("lon").Double(Lon).Key("lat").Double(Lat).EndObject();
  if (!Unit.empty()) w.Key("unit").String(Unit);
  if (Desc) w.Key("desc").Bool(true);
  w.EndObject();
}

}  // namespace nimbo::search
