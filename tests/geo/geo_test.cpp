/*
 * Tests geo helpers: reading a point from JSON, decoding geohashes and Morton codes, parsing
 * distances, haversine distance and a fast arcsine, and bounding boxes with their range checks.
 */
#include "geo/geo.h"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <cmath>

#include "geo/fast_trig.h"

namespace nimbo::geo {
namespace {

TEST(Geo, ExtractsEveryShapeOfThePoint) {
  // All four forms hold the same point: arrays and objects give longitude first, while the string
  // form is "lat, lon" and allows spaces around the numbers.
  const char* same[] = {R"([-71.34, 41.12])", R"({"lon": -71.34, "lat": 41.12})", R"({"lng": -71.34, "lat": 41.12})",
                        R"(" 41.12 , -71.34")"};
  for (const char* text : same) {
    auto point = ExtractGeoPoint(boost::json::parse(text));
    ASSERT_TRUE(point) << text;
    EXPECT_DOUBLE_EQ(point->Lon, -71.34) << text;
    EXPECT_DOUBLE_EQ(point->Lat, 41.12) << text;
  }
  // Rejected: arrays not of length two, non-numeric members, objects missing lat or using
  // upper-case keys, strings that are not two numbers, and scalars.
  const char* nothing[] = {R"([1, 2, 3])", R"([1])", R"(["a", 2])", R"({"lon": 1})", R"({"LON": 1, "lat": 2})",
                           R"("1,2,3")", R"("a,b")", R"("0123456789abc")", "true", "null", "5"};
  for (const char* text : nothing) EXPECT_FALSE(ExtractGeoPoint(boost::json::parse(text))) << text;

  // The empty string is accepted and gives the point (0, 0).
  auto empty = ExtractGeoPoint(boost::json::parse(R"("")"));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->Lon, 0);
  EXPECT_EQ(empty->Lat, 0);
}

TEST(Geo, DecodesGeohashToCellCentre) {
  // Decoding gives the centre of the hash's cell, so the tolerance tightens as the hash grows from
  // 5 to 11 characters.
  const Point point = DecodeGeoHash("ezs42");
  EXPECT_NEAR(point.Lat, 42.605, 0.0005);
  EXPECT_NEAR(point.Lon, -5.603, 0.0005);
  const Point precise = DecodeGeoHash("u4pruydqqvj");
  EXPECT_NEAR(precise.Lat, 57.64911, 1e-5);
  EXPECT_NEAR(precise.Lon, 10.40744, 1e-5);
}

TEST(Geo, MortonCodesRoundTripWithinOneCell) {
  // The corners are included: -180/-90 and points just below 180/90 round-trip to within 1e-7
  // degrees.
  for (auto [lon, lat] : {std::pair{-71.34, 41.12}, {0.0, 0.0}, {-180.0, -90.0}, {179.999, 89.999}}) {
    const uint64_t hash = MortonHash(lon, lat);
    EXPECT_NEAR(MortonUnhashLon(hash), lon, 1e-7);
    EXPECT_NEAR(MortonUnhashLat(hash), lat, 1e-7);
  }
}

TEST(Geo, ParsesDistances) {
  struct Case {
    const char* text;
    double meters;
  } cases[] = {{"10km", 10000}, {"5mm", 0.005}, {"2nauticalmiles", 3704}, {"12", 12},
               {"1mi", 1609.344}, {"3yards", 2.7432}, {"2inch", 0.0508}, {"7m", 7}};
  for (const auto& c : cases) {
    auto meters = ParseDistance(c.text);
    ASSERT_TRUE(meters) << c.text;
    EXPECT_NEAR(*meters, c.meters, 1e-9) << c.text;
  }
  // "in" matches first, and "5m" is no number.
  EXPECT_FALSE(ParseDistance("5min"));
  EXPECT_FALSE(ParseDistance("far"));
  // ParseDistanceUnit gives meters per unit, and its error names the unknown unit.
  EXPECT_EQ(ParseDistanceUnit("km").value(), 1000);
  EXPECT_EQ(ParseDistanceUnit("parsec").error().message(), "unknown distance unit: parsec");
}

TEST(Geo, HaversinMatchesKnownDistances) {
  // Arguments are lon, lat of each point and the result is in kilometres, as the one-degree case
  // at 111.32 shows.
  EXPECT_EQ(Haversin(0, 0, 0, 0), 0);
  // One degree of longitude on the equator.
  EXPECT_NEAR(Haversin(0, 0, 1, 0), 111.32, 0.05);
  // New York to London, about 5570 km.
  EXPECT_NEAR(Haversin(-74.006, 40.7128, -0.1278, 51.5074), 5570, 10);
  // FastAsin must agree with std::asin to 1e-10 across the whole domain, the ends ±1 included, and
  // give NaN outside it.
  for (double x : {-1.0, -0.97, -0.5, 0.0, 0.3, 0.9563, 0.96, 0.999, 1.0}) {
    EXPECT_NEAR(FastAsin(x), std::asin(x), 1e-10) << x;
  }
  EXPECT_TRUE(std::isnan(FastAsin(1.5)));
}

TEST(Geo, BoundingBoxes) {
  // 111195 m is about one degree of arc on a 6371 km sphere (2π·6371000/360 ≈ 111195), so the box
  // spans one degree each way.
  auto rect = RectFromPointDistance(0, 0, 111195);
  ASSERT_TRUE(rect);
  EXPECT_NEAR(rect->TopLeftLon, -1, 1e-3);
  EXPECT_NEAR(rect->TopLeftLat, 1, 1e-3);
  EXPECT_NEAR(rect->BottomRightLon, 1, 1e-3);
  EXPECT_NEAR(rect->BottomRightLat, -1, 1e-3);

  // A circle near the pole reaches past 90, so the box widens to every longitude and its top is
  // clamped to 90.
  auto polar = RectFromPointDistance(10, 89.5, 200000);
  ASSERT_TRUE(polar);
  EXPECT_EQ(polar->TopLeftLon, -180);
  EXPECT_EQ(polar->BottomRightLon, 180);
  EXPECT_EQ(polar->TopLeftLat, 90);

  // Range errors print the value and the bounds with six decimals, and NaN counts as out of range.
  EXPECT_EQ(RectFromPointDistance(0, 91, 1).error().message(),
            "invalid latitude 91.000000; must be between -90.000000 and 90.000000");
  EXPECT_EQ(CheckLon(NAN).error().message(), "invalid longitude NaN; must be between -180.000000 and 180.000000");

  const Point polygon[] = {{-10, 5}, {20, -3}, {4, 40}};
  // The box is the minimum and maximum of the vertices' coordinates.
  auto box = BoundingRectangleForPolygon(polygon);
  ASSERT_TRUE(box);
  EXPECT_EQ(box->TopLeftLon, -10);
  EXPECT_EQ(box->TopLeftLat, 40);
  EXPECT_EQ(box->BottomRightLon, 20);
  EXPECT_EQ(box->BottomRightLat, -3);

  // Containment allows a small margin: a point 5e-7 past the edge is still inside, one 1e-5 past
  // is not.
  EXPECT_TRUE(BoundingBoxContains(1, 1, 0, 0, 1, 1));
  EXPECT_TRUE(BoundingBoxContains(1.0000005, 1, 0, 0, 1, 1));
  EXPECT_FALSE(BoundingBoxContains(1.00001, 1, 0, 0, 1, 1));
}

}  // namespace
}  // namespace nimbo::geo
