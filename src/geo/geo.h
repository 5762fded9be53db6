#pragma once
// Geographic points and the operations queries, searchers and sorting use
// on them: Morton codes, geohashes, distances and bounding boxes. Angles are
// in degrees unless a name says otherwise.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "util/error.h"

namespace boost::json {
class value;
}

namespace nimbo::geo {

inline constexpr double kMinLon = -180.0;
inline constexpr double kMaxLon = 180.0;
inline constexpr double kMinLat = -90.0;
inline constexpr double kMaxLat = 90.0;
inline constexpr unsigned kGeoBits = 32;
inline constexpr double kLonScale = 4294967295.0 / 360.0;
inline constexpr double kLatScale = 4294967295.0 / 180.0;
inline constexpr double kEarthMeanRadiusMeters = 6371008.7714;
inline constexpr unsigned kGeoHashMaxLength = 12;
inline constexpr double kGeoTolerance = 1e-6;
// Shift between the terms a geo point emits.
inline constexpr unsigned kGeoPrecisionStep = 9;

struct Point {
  double Lon = 0;
  double Lat = 0;
};

// Both coordinates scaled to 32 bits and interleaved, longitude in the even
// bits. REQUIRES: both coordinates pass CheckLon and CheckLat.
uint64_t MortonHash(double lon, double lat);
double MortonUnhashLon(uint64_t hash);
double MortonUnhashLat(uint64_t hash);

// The point a JSON value describes: [lon, lat]; "lat,lon"; a geohash
// string of at most 12 characters; {"lon"|"lng": .., "lat": ..}. Never
// fails: anything else is not found.
std::optional<Point> ExtractGeoPoint(const boost::json::value& value);

// Centre of the geohash cell; characters outside the alphabet count as 31.
Point DecodeGeoHash(std::string_view hash);

// "10km" and the like in meters; a bare number is meters.
Result<double> ParseDistance(std::string_view text);
// Meters per unit, or "unknown distance unit: %s".
Result<double> ParseDistanceUnit(std::string_view unit);

// Great-circle distance in kilometres.
double Haversin(double lon1, double lat1, double lon2, double lat2);

// "invalid longitude %f; must be between %f and %f" and the latitude
// equivalent; NaN fails too.
Status CheckLon(double lon);
Status CheckLat(double lat);

struct Rect {
  double TopLeftLon = 0;
  double TopLeftLat = 0;
  double BottomRightLon = 0;
  double BottomRightLat = 0;
};

// The box around a circle (west, north, east, south).
Result<Rect> RectFromPointDistance(double lon, double lat, double meters);
Result<Rect> BoundingRectangleForPolygon(std::span<const Point> points);
// Inclusive, with a tolerance of 1e-6 degrees on every side.
bool BoundingBoxContains(double lon, double lat, double minLon, double minLat, double maxLon, double maxLat);

}  // namespace nimbo::geo
