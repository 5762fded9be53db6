/*
 * Stores a geo point as the Morton hash of its longitude and latitude, cast to a signed 64-bit
 * integer and prefix-coded at shift 0. Lon and Lat decode those bytes and unhash one coordinate
 * each, and Analyze adds the value at shifts of geo::kGeoPrecisionStep.
 */
#include "document/geo_point_field.h"

#include "geo/geo.h"
#include "numeric/prefix_coded.h"

namespace nimbo::document {

GeoPointField::GeoPointField(std::string name, std::vector<uint64_t> arrayPositions, double lon, double lat,
                             analysed::FieldIndexingOptions options)
    : FieldBase(std::move(name), std::move(arrayPositions), options,
                numeric::MustNewPrefixCodedInt64(static_cast<int64_t>(geo::MortonHash(lon, lat)), 0)) {}

Result<double> GeoPointField::Lon() const {
  // Fails when value_ is not a prefix-coded int64, as can happen with bytes passed through the
  // EncodedValue constructor.
  NIMBO_ASSIGN_OR_RETURN(auto hash, numeric::PrefixCodedInt64(value_));
  return geo::MortonUnhashLon(static_cast<uint64_t>(hash));
}

Result<double> GeoPointField::Lat() const {
  NIMBO_ASSIGN_OR_RETURN(auto hash, numeric::PrefixCodedInt64(value_));
  return geo::MortonUnhashLat(static_cast<uint64_t>(hash));
}

void GeoPointField::Analyze() {
  analyzeShifted(geo::kGeoPrecisionStep);
}

}  // namespace nimbo::document
