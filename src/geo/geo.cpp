/*
 * Geographic helpers for indexing and queries: Morton encoding of a point into one integer,
 * reading points from several JSON shapes, geohash decoding, distances with units, range checks
 * and bounding rectangles. Haversin gets its speed from FastAsin and EarthDiameter. Errors travel
 * as Result or Status values built by Fail and passed up by NIMBO_ASSIGN_OR_RETURN and
 * NIMBO_RETURN_IF_ERROR.
 */
#include "geo/geo.h"

#include <fmt/core.h>

#include <algorithm>
#include <boost/json/value.hpp>
#include <charconv>
#include <cmath>
#include <numbers>
#include <string>

#include "geo/fast_trig.h"
#include "numeric/prefix_coded.h"
#include "util/json_parse.h"

namespace nimbo::geo {
namespace {

constexpr double kDegreesToRadians = std::numbers::pi / 180.0;
constexpr double kRadiansToDegrees = 180.0 / std::numbers::pi;

// Six digits after the point; NaN and infinities by name.
std::string formatF(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
  return fmt::format("{:f}", value);
}

// Parses the whole text as a double, as a strict number parser would.
Result<double> parseDouble(std::string_view text) {
  double value = 0;
  const char* begin = text.data();
  const char* end = begin + text.size();
  // std::from_chars rejects a leading "+", so one is skipped here. The whole text must still be
  // consumed, so "1.5km" or "1.5 " is an invalid number.
  if (begin != end && *begin == '+') ++begin;
  const auto [ptr, ec] = std::from_chars(begin, end, value);
  if (text.empty() || ec == std::errc::invalid_argument || ptr != end) {
    return Fail(fmt::format("invalid number \"{}\"", text));
  }
  if (ec == std::errc::result_out_of_range) {
    return Fail(fmt::format("number out of range \"{}\"", text));
  }
  return value;
}

std::string_view trimSpace(std::string_view s) {
  const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

struct DistanceUnit {
  double meters;
  std::string_view suffixes[2];
};

// ParseDistance tests suffixes in this order, so "km", "nm", "mm" and "cm" come before "m", and
// "kilometers" and "centimeters" come before "meters". "5km" matches "km" first and yields 5000.
constexpr DistanceUnit kUnits[] = {
    {0.0254, {"in", "inch"}},         {0.9144, {"yd", "yards"}},        {0.3048, {"ft", "feet"}},
    {1000, {"km", "kilometers"}},     {1852, {"nm", "nauticalmiles"}},  {0.001, {"mm", "millimeters"}},
    {0.01, {"cm", "centimeters"}},    {1609.344, {"mi", "miles"}},      {1, {"m", "meters"}},
};

}  // namespace

uint64_t MortonHash(double lon, double lat) {
  // Each coordinate is shifted to start at zero, scaled to an integer, and the two are
  // bit-interleaved. They occupy alternate bit positions, which is why MortonUnhashLat shifts by
  // one before deinterleaving.
  return numeric::Interleave(static_cast<uint64_t>((lon - kMinLon) * kLonScale),
                             static_cast<uint64_t>((lat - kMinLat) * kLatScale));
}

double MortonUnhashLon(uint64_t hash) {
  return static_cast<double>(numeric::Deinterleave(hash)) / kLonScale + kMinLon;
}

double MortonUnhashLat(uint64_t hash) {
  return static_cast<double>(numeric::Deinterleave(hash >> 1)) / kLatScale + kMinLat;
}

std::optional<Point> ExtractGeoPoint(const boost::json::value& value) {
  std::optional<double> lon;
  std::optional<double> lat;
  if (value.is_array()) {
    const auto& array = value.get_array();
    if (array.size() == 2) {
      lon = JsonNumber(array[0]);
      lat = JsonNumber(array[1]);
    }
  } else if (value.is_string()) {
    const std::string_view text(value.get_string().data(), value.get_string().size());
    if (text.find(',') == std::string_view::npos) {
      if (text.size() <= kGeoHashMaxLength) {
        const Point point = DecodeGeoHash(text);
        lon = point.Lon;
        lat = point.Lat;
      }
    } else {
      // The text is split at every comma and each part trimmed, so "1, 2" works but "1,2,3" has
      // three parts and gives no point.
      std::vector<std::string_view> parts;
      size_t start = 0;
      for (;;) {
        const size_t comma = text.find(',', start);
        parts.push_back(trimSpace(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start)));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
      }
      if (parts.size() == 2) {
        if (auto parsed = parseDouble(parts[0])) lat = *parsed;
        if (auto parsed = parseDouble(parts[1])) lon = *parsed;
      }
    }
  } else if (value.is_object()) {
    const auto& object = value.get_object();
    const auto* lonValue = object.if_contains("lon");
    // "lng" is read only when "lon" is absent. A coordinate that JsonNumber cannot read stays
    // unset, and the result is then empty.
    if (lonValue == nullptr) lonValue = object.if_contains("lng");
    if (lonValue != nullptr) lon = JsonNumber(*lonValue);
    if (const auto* latValue = object.if_contains("lat")) lat = JsonNumber(*latValue);
  }
  if (!lon || !lat) return std::nullopt;
  return Point{*lon, *lat};
}

Point DecodeGeoHash(std::string_view hash) {
  static constexpr std::string_view kAlphabet = "0123456789bcdefghjkmnpqrstuvwxyz";
  double lonLow = kMinLon, lonHigh = kMaxLon;
  double latLow = kMinLat, latHigh = kMaxLat;
  bool refineLon = true;
  // Each character adds five bits, most significant first, halving the longitude and latitude
  // ranges in turn, longitude first. "s" (index 24, bits 11000) keeps the upper longitude half,
  // the upper latitude half, then three lower halves. A character outside the alphabet counts as
  // 31.
  for (const char c : hash) {
    const size_t found = kAlphabet.find(c);
    const unsigned bits = found == std::string_view::npos ? 31 : static_cast<unsigned>(found);
    for (int bit = 4; bit >= 0; --bit) {
      const bool set = (bits >> bit) & 1;
      double& low = refineLon ? lonLow : latLow;
      double& high = refineLon ? lonHigh : latHigh;
      const double mid = (low + high) / 2;
      (set ? low : high) = mid;
      refineLon = !refineLon;
    }
  }
  return Point{(lonLow + lonHigh) / 2, (latLow + latHigh) / 2};
}

Result<double> ParseDistance(std::string_view text) {
  for (const auto& unit : kUnits) {
    for (const auto suffix : unit.suffixes) {
      // The first matching suffix in table order wins. Text with no known suffix is taken as
      // metres.
      if (text.ends_with(suffix)) {
        NIMBO_ASSIGN_OR_RETURN(auto number, parseDouble(text.substr(0, text.size() - suffix.size())));
        return number * unit.meters;
      }
    }
  }
  return parseDouble(text);
}

Result<double> ParseDistanceUnit(std::string_view unit) {
  for (const auto& candidate : kUnits) {
    for (const auto suffix : candidate.suffixes) {
      if (unit == suffix) return candidate.meters;
    }
  }
  return Fail(fmt::format("unknown distance unit: {}", unit));
}

double Haversin(double lon1, double lat1, double lon2, double lat2) {
  const double x1 = lat1 * kDegreesToRadians;
  const double x2 = lat2 * kDegreesToRadians;
  const double h1 = 1 - std::cos(x1 - x2);
  const double h2 = 1 - std::cos((lon1 - lon2) * kDegreesToRadians);
  const double h = (h1 + std::cos(x1) * std::cos(x2) * h2) / 2;
  const double avgLat = (x1 + x2) / 2;
  // h is the haversine of the central angle, so the distance is diameter × asin(√h), with the
  // diameter taken at the mean latitude. The clamp keeps rounding from pushing the argument past
  // 1, where FastAsin returns NaN.
  return EarthDiameter(avgLat) * FastAsin(std::min(1.0, std::sqrt(h)));
}

Status CheckLon(double lon) {
  // The NaN test is needed because NaN fails both range comparisons.
  if (std::isnan(lon) || lon < kMinLon || lon > kMaxLon) {
    return Fail(fmt::format("invalid longitude {}; must be between {} and {}", formatF(lon), formatF(kMinLon),
                            formatF(kMaxLon)));
  }
  return {};
}

Status CheckLat(double lat) {
  if (std::isnan(lat) || lat < kMinLat || lat > kMaxLat) {
    return Fail(fmt::format("invalid latitude {}; must be between {} and {}", formatF(lat), formatF(kMinLat),
                            formatF(kMaxLat)));
  }
  return {};
}

Result<Rect> RectFromPointDistance(double lon, double lat, double meters) {
  NIMBO_RETURN_IF_ERROR(CheckLat(lat));
  NIMBO_RETURN_IF_ERROR(CheckLon(lon));
  const double radLat = lat * kDegreesToRadians;
  const double radLon = lon * kDegreesToRadians;
  // The distance is widened by a small fixed pad and then turned into an angle on the mean radius.
  const double radDistance = (meters + 7e-2) / kEarthMeanRadiusMeters;
  double minLat = radLat - radDistance;
  double maxLat = radLat + radDistance;
  double minLon;
  double maxLon;
  constexpr double kMinLatRadians = kMinLat * kDegreesToRadians;
  constexpr double kMaxLatRadians = kMaxLat * kDegreesToRadians;
  constexpr double kMinLonRadians = kMinLon * kDegreesToRadians;
  constexpr double kMaxLonRadians = kMaxLon * kDegreesToRadians;
  if (minLat > kMinLatRadians && maxLat < kMaxLatRadians) {
    const double deltaLon = FastAsin(std::sin(radDistance) / std::cos(radLat));
    minLon = radLon - deltaLon;
    // Limits that are crossed are wrapped by a full turn, so a box crossing the longitude limit
    // comes back with minLon greater than maxLon.
    if (minLon < kMinLonRadians) minLon += 2 * std::numbers::pi;
    maxLon = radLon + deltaLon;
    if (maxLon > kMaxLonRadians) maxLon -= 2 * std::numbers::pi;
  } else {
    // The circle reaches a pole: every longitude is inside.
    minLat = std::max(minLat, kMinLatRadians);
    maxLat = std::min(maxLat, kMaxLatRadians);
    minLon = kMinLonRadians;
    maxLon = kMaxLonRadians;
  }
  // The Rect is built in the order west, north, east, south.
  return Rect{minLon * kRadiansToDegrees, maxLat * kRadiansToDegrees, maxLon * kRadiansToDegrees,
              minLat * kRadiansToDegrees};
}

Result<Rect> BoundingRectangleForPolygon(std::span<const Point> points) {
  for (const auto& point : points) {
    NIMBO_RETURN_IF_ERROR(CheckLat(point.Lat));
    NIMBO_RETURN_IF_ERROR(CheckLon(point.Lon));
  }
  // The start values are the opposite extremes, so the first point sets every bound. With no
  // points they return unchanged, and each minimum exceeds its maximum.
  double minLon = kMaxLon, maxLon = kMinLon, minLat = kMaxLat, maxLat = kMinLat;
  for (const auto& point : points) {
    minLon = std::min(minLon, point.Lon);
    maxLon = std::max(maxLon, point.Lon);
    minLat = std::min(minLat, point.Lat);
    maxLat = std::max(maxLat, point.Lat);
  }
  return Rect{minLon, maxLat, maxLon, minLat};
}

bool BoundingBoxContains(double lon, double lat, double minLon, double minLat, double maxLon, double maxLat) {
  // Differences within kGeoTolerance count as zero, so a point marginally outside an edge still
  // counts as inside.
  const auto snap = [](double d) { return std::fabs(d) <= kGeoTolerance ? 0.0 : d; };
  return snap(lon - minLon) >= 0 && snap(lon - maxLon) <= 0 && snap(lat - minLat) >= 0 && snap(lat - maxLat) <= 0;
}

}  // namespace nimbo::geo
