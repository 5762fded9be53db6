/*
 * Implements the geo filters. geoPointFilter decodes a hit's points from doc values and asks a
 * shape predicate about each one. The three public factories supply that predicate for a box, a
 * circle or a polygon. The polygon test casts a ray towards growing longitude and counts how many
 * edges it crosses.
 */
#include "search/searcher/geo_point_filter.h"

#include <cmath>
#include <utility>

#include "numeric/prefix_coded.h"
#include "search/sort_numeric_term.h"

namespace nimbo::search {

namespace {

// Reads a hit's points and accepts it when `inShape` holds for one of
// them. The point list is kept between hits so that reading allocates
// only while it grows.
template <typename InShape>
class geoPointFilter {
 public:
  geoPointFilter(std::unique_ptr<index::DocValueReader> docValues, std::string field, InShape inShape)
      : docValues_(std::move(docValues)), field_(std::move(field)), inShape_(std::move(inShape)) {}

  bool operator()(const DocumentMatch& hit) {
    // Cleared for each hit while keeping its capacity, so one hit's points are never tested for
    // the next.
    points_.clear();
    const Status visited =
        docValues_->VisitDocValues(hit.IndexInternalID, [this](std::string_view field, std::string_view term) {
          // Terms of other fields and lower-precision terms are skipped; only full-precision terms
          // are decoded into points.
          if (field != field_ || !IsFullPrecisionNumber(term)) return;
          const Result<int64_t> code = numeric::PrefixCodedInt64(term);
          // A term that fails to decode is skipped, and the rest of the hit's terms are still
          // read.
          if (!code) return;
          // The decoded int64 is reinterpreted as a Morton code and unhashed into longitude and
          // latitude.
          const auto morton = static_cast<uint64_t>(*code);
          points_.push_back({geo::MortonUnhashLon(morton), geo::MortonUnhashLat(morton)});
        });
    // A visit error rejects the hit, even if some points were already collected.
    if (!visited) return false;
    for (const geo::Point& p : points_) {
      // The first point inside the shape accepts the hit; the rest are not tested.
      if (inShape_(p)) return true;
    }
    return false;
  }

 private:
  std::unique_ptr<index::DocValueReader> docValues_;
  std::string field_;
  InShape inShape_;
  std::vector<geo::Point> points_;
};

template <typename InShape>
FilterFunc makeFilter(std::unique_ptr<index::DocValueReader> docValues, std::string field, InShape inShape) {
  // geoPointFilter cannot be copied because it owns a unique_ptr, which std::move_only_function
  // allows.
  return geoPointFilter<InShape>(std::move(docValues), std::move(field), std::move(inShape));
}

// Whether the ray from p towards growing longitude crosses the edge a-b.
bool rayCrosses(geo::Point a, geo::Point b, geo::Point p) {
  // The first test needs one end of the edge strictly above p's latitude and the other not, which
  // also guarantees b.Lat differs from a.Lat before dividing. The second compares p.Lon with the
  // edge's longitude at p's latitude. Example: edge (0,0)-(10,10) with p=(3,5) straddles, and the
  // crossing longitude is 10*5/10+0=5, which is greater than 3, so the ray crosses.
  return (a.Lat > p.Lat) != (b.Lat > p.Lat) && p.Lon < (b.Lon - a.Lon) * (p.Lat - a.Lat) / (b.Lat - a.Lat) + a.Lon;
}

bool sameVertex(geo::Point v, geo::Point p) {
  return std::abs(v.Lon - p.Lon) <= geo::kGeoTolerance && std::abs(v.Lat - p.Lat) <= geo::kGeoTolerance;
}

}  // namespace

bool GeoPolygonContains(std::span<const geo::Point> polygon, geo::Point p) {
  const size_t n = polygon.size();
  if (n < 3) return false;
  // The closing edge, from the last vertex to the first, seeds the parity, so the loop only needs
  // to cover the other n-1 edges.
  bool inside = rayCrosses(polygon[n - 1], polygon[0], p);
  // A vertex match returns true at once, whatever the parity so far.
  if (sameVertex(polygon[0], p)) return true;
  for (size_t j = 1; j < n; ++j) {
    if (sameVertex(polygon[j], p)) return true;
    if (rayCrosses(polygon[j - 1], polygon[j], p)) inside = !inside;
  }
  return inside;
}

FilterFunc NewGeoRectangleFilter(std::unique_ptr<index::DocValueReader> docValues, std::string field, double minLon,
                                 double minLat, double maxLon, double maxLat) {
  return makeFilter(std::move(docValues), std::move(field), [=](geo::Point p) {
    return geo::BoundingBoxContains(p.Lon, p.Lat, minLon, minLat, maxLon, maxLat);
  });
}

FilterFunc NewGeoDistanceFilter(std::unique_ptr<index::DocValueReader> docValues, std::string field,
                                double centerLon, double centerLat, double meters) {
  // The comparison below is against Haversin's result in kilometres, so 1500 metres is tested as
  // 1.5.
  const double km = meters / 1000;
  return makeFilter(std::move(docValues), std::move(field), [=](geo::Point p) {
    return geo::Haversin(centerLon, centerLat, p.Lon, p.Lat) <= km;
  });
}

FilterFunc NewGeoPolygonFilter(std::unique_ptr<index::DocValueReader> docValues, std::string field,
                               std::vector<geo::Point> polygon) {
  // The polygon is moved into the predicate, so each filter owns its own vertices.
  return makeFilter(std::move(docValues), std::move(field),
                    [polygon = std::move(polygon)](geo::Point p) { return GeoPolygonContains(polygon, p); });
}

}  // namespace nimbo::search
