// The geo searchers over a real index of points: the cell cover, the point
// filters, and the box, distance and polygon searchers checked against a
// direct test of every document's points.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "geo/geo.h"
#include "numeric/prefix_coded.h"
#include "search/searcher/filtering_searcher.h"
#include "search/searcher/geo_bounded_polygon_searcher.h"
#include "search/searcher/geo_bounding_box_searcher.h"
#include "search/searcher/geo_point_filter.h"
#include "search/searcher/geo_point_distance_searcher.h"
#include "search/searcher/geo_range_compute.h"
#include "search/searcher/term_searcher.h"
#include "plain_reader.h"
#include "test_index.h"

namespace nimbo::search {
namespace {

using Set = std::set<std::string>;
using geo::Point;

// The field is both indexed and given doc values. The cell tests read its dictionary of cell
// terms. The reader-failure tests show the searchers opening doc values when they are built and
// reading them for hits that need a point check.
constexpr char kGeoMapping[] =
    R"({"default_mapping":{"properties":{"loc":{"fields":[)"
    R"({"type":"geopoint","index":true,"store":true,"docvalues":true}]}}}})";

// Each searcher test runs once with these default options and once with scoring turned off, and
// expects the same documents both times.
const SearcherOptions kScored{};
const SearcherOptions kUnscored{.Score = "none"};

// ---- direct tests, written independently of the searchers ----

bool inBox(Point p, const GeoBox& b) {
  // Every edge counts as inside, so a point exactly on MinLat or MaxLon matches. It assumes MinLon
  // <= MaxLon. Boxes that wrap across 180° use the predicate inside the antimeridian test instead.
  return p.Lon >= b.MinLon && p.Lon <= b.MaxLon && p.Lat >= b.MinLat && p.Lat <= b.MaxLat;
}

// Winding number: nonzero inside. Points on an edge are not asked about.
bool inPolygon(const std::vector<Point>& poly, Point p) {
  // Summed over all edges, +1 and -1 crossings cancel for an outside point, whichever way the
  // polygon is wound.
  int winding = 0;
  for (size_t i = 0; i < poly.size(); ++i) {
    const Point a = poly[i];
    const Point b = poly[(i + 1) % poly.size()];
    // This is the cross product of edge a→b with a→p. It is positive when p lies to the left of
    // the edge's direction and negative when it lies to the right.
    const double side = (b.Lon - a.Lon) * (p.Lat - a.Lat) - (p.Lon - a.Lon) * (b.Lat - a.Lat);
    // An upward edge crossing p's latitude with p on its left adds one; a downward edge with p on
    // its right takes one away. One end is closed and the other open, so a vertex at p's latitude
    // is counted for one edge only. For the square (0,0),(1,0),(1,1),(0,1) and p=(0.5,0.5), edge
    // (1,0)→(1,1) has side 0.5 and adds one. Edge (0,1)→(0,0) also has side 0.5, which is not
    // below zero, so the winding ends at 1.
    if (a.Lat <= p.Lat && b.Lat > p.Lat && side > 0) ++winding;
    if (a.Lat > p.Lat && b.Lat <= p.Lat && side < 0) --winding;
  }
  return winding != 0;
}

// Doubled braces are literal braces, so (10, 45) gives {"lon":10,"lat":45}. fmt prints the
// shortest form of a double that reads back to the same value, so the indexed point equals the
// corpus point.
std::string pointJson(Point p) { return fmt::format(R"({{"lon":{},"lat":{}}})", p.Lon, p.Lat); }

// ---- the random corpus ----

struct Doc {
  // Zero-padded, as in "d007", so that std::set orders ids by creation.
  std::string id;
  // Empty, one or two points. A document with two points is matched when either point is.
  std::vector<Point> points;
};

// Points spread over the globe, bunched around a few places (one at the
// 180° meridian, one near the north pole) and packed tight at one, some
// documents with two points, some with none.
std::vector<Doc> randomCorpus() {
  // A fixed seed makes the corpus, and any id in a failure message, the same on every run.
  std::mt19937 rng(20);
  std::uniform_real_distribution<double> unit(0, 1);
  const Point centres[] = {{10, 45}, {179, -20}, {-179, -21}, {20, 88.5}, {-70, -40}};
  auto randomPoint = [&] {
    const double pick = unit(rng);
    // 30% of points are spread evenly over the globe.
    if (pick < 0.3) return Point{-180 + 360 * unit(rng), -90 + 180 * unit(rng)};
    // Dense enough that the finest cells on a box's border hold points
    // both inside and outside it.
    if (pick < 0.5) return Point{10 + (unit(rng) - 0.5) * 0.1, 45 + (unit(rng) - 0.5) * 0.1};
    // unit(rng) is below 1, so the index is 0 to 4 and never past the five centres.
    const Point c = centres[static_cast<size_t>(unit(rng) * std::size(centres))];
    // The point lies up to 3° from the centre on each axis.
    Point p{c.Lon + (unit(rng) - 0.5) * 6, c.Lat + (unit(rng) - 0.5) * 6};
    // Longitude is wrapped once by 360°, so 179 + 2.5 = 181.5 becomes -178.5. This keeps the
    // antimeridian cluster split across both sides.
    p.Lon = p.Lon > 180 ? p.Lon - 360 : p.Lon < -180 ? p.Lon + 360 : p.Lon;
    // Latitude is clamped, not wrapped. Near the 88.5 centre, 88.5 + 3 = 91.5 becomes 90, so some
    // points sit on the pole.
    p.Lat = std::clamp(p.Lat, -90.0, 90.0);
    return p;
  };
  std::vector<Doc> docs;
  // Each document draws `kind` once. Below 0.05 it gets no point, from 0.05 it gets one, and from
  // 0.8 it gets a second, so about 5% have none and 20% have two.
  for (int i = 0; i < 400; ++i) {
    Doc doc{fmt::format("d{:03}", i), {}};
    const double kind = unit(rng);
    if (kind >= 0.05) doc.points.push_back(randomPoint());
    if (kind >= 0.8) doc.points.push_back(randomPoint());
    docs.push_back(std::move(doc));
  }
  return docs;
}

// One index built from the random corpus is shared by every test of the suite. The tests only read
// it, and they compare searcher hits with a direct test of the corpus points.
class GeoSearchersTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // These are static members, so they are allocated here and freed in TearDownTestSuite.
    corpus_ = new std::vector<Doc>(randomCorpus());
    index_ = new testing::TestIndex(kGeoMapping);
    std::vector<std::pair<std::string, std::string>> batch;
    for (const Doc& doc : *corpus_) {
      // Every document gets a name, even one without points, so it exists in the index and any
      // search that returns it fails the comparison.
      std::string json = R"({"name":")" + doc.id + R"(")";
      // One point is written as a single object and two as an array of objects, so both input
      // forms are indexed.
      if (doc.points.size() == 1) json += R"(,"loc":)" + pointJson(doc.points[0]);
      if (doc.points.size() == 2) {
        json += R"(,"loc":[)" + pointJson(doc.points[0]) + "," + pointJson(doc.points[1]) + "]";
      }
      batch.emplace_back(doc.id, json + "}");
    }
    index_->AddBatch(batch);
  }
  static void TearDownTestSuite() {
    delete index_;
    delete corpus_;
  }

  static index::IndexReader& reader() { return index_->Reader(); }

  template <typename Accept>
  static Set expected(Accept accept) {
    Set ids;
    for (const Doc& doc : *corpus_) {
      for (const Point& p : doc.points) {
        if (accept(p)) ids.insert(doc.id);
      }
    }
    return ids;
  }

  static Set found(Result<std::unique_ptr<Searcher>> built) {
    auto searcher = testing::Built(std::move(built));
    // When the searcher cannot be built, the result is an empty set. It then differs from any
    // non-empty expectation, so the comparison fails.
    if (searcher == nullptr) return {};
    const Set ids = testing::IDs(testing::Drain(reader(), *searcher));
    // Closing must succeed after a full drain too.
    EXPECT_TRUE(searcher->Close());
    return ids;
  }

  static std::vector<Doc>* corpus_;
  static testing::TestIndex* index_;
};

std::vector<Doc>* GeoSearchersTest::corpus_ = nullptr;
testing::TestIndex* GeoSearchersTest::index_ = nullptr;

// ---- the cell cover ----

// The cell terms that name `p` at every indexed shift.
std::vector<std::string> cellTermsOf(Point p) {
  // The point's 64-bit code is cast to signed because the prefix-coding call takes an int64.
  const auto code = static_cast<int64_t>(geo::MortonHash(p.Lon, p.Lat));
  std::vector<std::string> terms;
  // One term per indexed shift, each dropping `shift` low bits of the code. A cell term from
  // ComputeGeoRange names a cell holding p exactly when it equals one of these.
  for (unsigned shift = 0; shift <= 63; shift += geo::kGeoPrecisionStep) {
    terms.push_back(numeric::MustNewPrefixCodedInt64(code, shift));
  }
  return terms;
}

Point decoded(Point p) {
  // The index stores points at the code's resolution. The round trip gives the position the
  // searchers actually see, which can differ slightly from p.
  const uint64_t code = geo::MortonHash(p.Lon, p.Lat);
  return {geo::MortonUnhashLon(code), geo::MortonUnhashLat(code)};
}

TEST(GeoRangeComputeTest, CellsCoverTheBoxAndInnerCellsLieInsideIt) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> lon(-180, 180), lat(-90, 90), unit(0, 1);
  for (int round = 0; round < 16; ++round) {
    // Boxes from under a degree to a hundred degrees wide.
    const double width = round < 10 ? 0.5 + 5 * unit(rng) : 20 + 80 * unit(rng);
    // Boxes are half as tall as they are wide and clamped to the map. At the map's edge they may
    // come out smaller than `width`.
    const double minLon = std::max(-180.0, lon(rng) - width / 2), minLat = std::max(-90.0, lat(rng) - width / 4);
    const GeoBox box{minLon, minLat, std::min(180.0, minLon + width), std::min(90.0, minLat + width / 2)};
    // With no reader, no cell is dropped for lacking terms. `true` asks for border cells to be
    // listed separately.
    auto cells = ComputeGeoRange(0, GeoBitsShift1Minus1, box.MinLon, box.MinLat, box.MaxLon, box.MaxLat, true,
                                 nullptr, "loc");
    ASSERT_TRUE(cells);
    const Set inner(cells->NotOnBoundary.begin(), cells->NotOnBoundary.end());
    const Set border(cells->OnBoundary.begin(), cells->OnBoundary.end());
    ASSERT_FALSE(inner.empty() && border.empty());
    for (int i = 0; i < 600; ++i) {
      // Half the points near the box, so that its border is well probed.
      const Point p = i % 2 ? Point{lon(rng), lat(rng)}
                            : Point{std::clamp(box.MinLon - 1 + (width + 2) * unit(rng), -180.0, 180.0),
                                    std::clamp(box.MinLat - 1 + (width / 2 + 2) * unit(rng), -90.0, 90.0)};
      bool inInner = false, inBorder = false;
      for (const std::string& term : cellTermsOf(p)) {
        inInner |= inner.contains(term);
        inBorder |= border.contains(term);
      }
      const Point q = decoded(p);
      // The box is tested against the decoded point, so that quantisation moving p across an edge
      // does not fail the check.
      if (inBox(q, box)) {
        EXPECT_TRUE(inInner || inBorder) << q.Lon << "," << q.Lat << " round " << round;
      }
      // An inner cell must lie wholly inside the box. A point found in one is therefore inside
      // without any check of its own.
      if (inInner) {
        EXPECT_TRUE(inBox(q, box)) << q.Lon << "," << q.Lat << " round " << round;
      }
      // No point lies in both an inner and a border cell, so the two lists never overlap where
      // there are points.
      EXPECT_FALSE(inInner && inBorder);
    }
  }
}

TEST(GeoRangeComputeTest, WholeGlobeIsTheTwoTopHalvesAndNoChecksMeansNoBorder) {
  auto world = ComputeGeoRange(0, 63, -180, -90, 180, 90, true, nullptr, "loc");
  ASSERT_TRUE(world);
  // For the whole globe nothing is on the border, and the cover is two coarsest cells whose terms
  // are two bytes long.
  EXPECT_TRUE(world->OnBoundary.empty());
  ASSERT_EQ(world->NotOnBoundary.size(), 2u);
  for (const std::string& term : world->NotOnBoundary) EXPECT_EQ(term.size(), 2u);

  // With the border check turned off, every cell goes to NotOnBoundary.
  auto unchecked = ComputeGeoRange(0, 63, 1.5, 2.5, 3.5, 4.5, false, nullptr, "loc");
  ASSERT_TRUE(unchecked);
  EXPECT_TRUE(unchecked->OnBoundary.empty());
  EXPECT_FALSE(unchecked->NotOnBoundary.empty());
}

TEST_F(GeoSearchersTest, CellsTheFieldDoesNotHoldAreDropped) {
  Set dictionary;
  // The test walks the field's whole dictionary to get the set of cell terms the corpus really
  // holds.
  auto dict = reader().FieldDictAll("loc");
  ASSERT_TRUE(dict);
  for ((*dict)->SeekToFirst(); (*dict)->Valid(); (*dict)->Next()) dictionary.emplace((*dict)->entry().Term);
  ASSERT_TRUE((*dict)->Close());
  // This filters a list down to the terms in the dictionary and keeps their order.
  auto held = [&](const std::vector<std::string>& terms) {
    std::vector<std::string> kept;
    for (const std::string& term : terms) {
      if (dictionary.contains(term)) kept.push_back(term);
    }
    return kept;
  };
  for (const GeoBox& box : {GeoBox{10, 40, 20, 50}, GeoBox{-100, -60, 60, 20}}) {
    auto all = ComputeGeoRange(0, 63, box.MinLon, box.MinLat, box.MaxLon, box.MaxLat, true, nullptr, "loc");
    auto indexed = ComputeGeoRange(0, 63, box.MinLon, box.MinLat, box.MaxLon, box.MaxLat, true, &reader(), "loc");
    ASSERT_TRUE(all && indexed);
    // The vectors are compared whole. Given a reader, each list must be the unfiltered list with
    // absent terms removed and the order unchanged.
    EXPECT_EQ(indexed->OnBoundary, held(all->OnBoundary)) << box.MinLon;
    EXPECT_EQ(indexed->NotOnBoundary, held(all->NotOnBoundary)) << box.MinLon;
    EXPECT_FALSE(indexed->NotOnBoundary.empty()) << box.MinLon;
  }
  // The packed points straddle longitude 10: their border cells are kept.
  auto straddling = ComputeGeoRange(0, 63, 10, 40, 20, 50, true, &reader(), "loc");
  ASSERT_TRUE(straddling);
  EXPECT_FALSE(straddling->OnBoundary.empty());
  // A field without terms holds no cell at all.
  auto none = ComputeGeoRange(0, 63, -180, -90, 180, 90, true, &reader(), "nothing");
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->OnBoundary.empty() && none->NotOnBoundary.empty());
}

// ---- the searchers against the direct tests ----

TEST_F(GeoSearchersTest, BoxesMatchTheDocumentsWithAPointInside) {
  // The boxes include the whole globe, a polar cap reaching latitude 90, boxes inside and around
  // the packed cluster at (10, 45), and a one-degree box in open ocean.
  const GeoBox boxes[] = {
      {8, 43, 12, 47},  {0, 40, 30, 50}, {-180, -90, 180, 90}, {-100, -60, -50, 0},
      {9.7, 44.1, 9.9, 44.3}, {-5, 80, 60, 90}, {50, 10, 51, 11}, {9.98, 44.99, 10.01, 45.02},
  };
  for (const GeoBox& box : boxes) {
    const Set want = expected([&](Point p) { return inBox(p, box); });
    for (const SearcherOptions* options : {&kScored, &kUnscored}) {
      EXPECT_EQ(found(NewGeoBoundingBoxSearcher(reader(), box.MinLon, box.MinLat, box.MaxLon, box.MaxLat, "loc", 1,
                                                *options, true)),
                want)
          << box.MinLon << "," << box.MinLat << "," << box.MaxLon << "," << box.MaxLat << " " << options->Score;
    }
  }
}

// boxSearcher takes the top-left corner and then the bottom-right one. A top-left longitude
// greater than the bottom-right one means the box wraps across 180°.
TEST_F(GeoSearchersTest, CornerBoxesAcrossTheAntimeridianFindBothSides) {
  struct Corners {
    Point topLeft, bottomRight;
  };
  // The first two cases wrap and hold the clusters at 179 and -179. The third is an ordinary box
  // given by its corners.
  const Corners cases[] = {{{177, -17}, {-177, -24}}, {{150, 0}, {-150, -50}}, {{0, 50}, {20, 40}}};
  for (const auto& [topLeft, bottomRight] : cases) {
    const Set want = expected([&](Point p) {
      // A wrapped box joins two longitude ranges, so the tests are ORed. For 177..-177, longitude
      // 179 passes by the first test, -178 by the second, and 0 by neither.
      const bool lonIn = topLeft.Lon <= bottomRight.Lon ? p.Lon >= topLeft.Lon && p.Lon <= bottomRight.Lon
                                                        : p.Lon >= topLeft.Lon || p.Lon <= bottomRight.Lon;
      return lonIn && p.Lat <= topLeft.Lat && p.Lat >= bottomRight.Lat;
    });
    // This guards that each case really probes something.
    EXPECT_FALSE(want.empty());
    for (const SearcherOptions* options : {&kScored, &kUnscored}) {
      EXPECT_EQ(found(boxSearcher(reader(), topLeft.Lon, topLeft.Lat, bottomRight.Lon, bottomRight.Lat, "loc", 1,
                                  *options, true)),
                want)
          << topLeft.Lon << " .. " << bottomRight.Lon << " " << options->Score;
    }
  }
}

TEST_F(GeoSearchersTest, DistancesMatchTheDocumentsWithAPointWithinReach) {
  struct Circle {
    Point centre;
    double meters;
  };
  const Circle circles[] = {
      {{10, 45}, 150000}, {{10, 45}, 20000},   {{180, -20}, 300000}, {{-70, -40}, 1000000},
      {{20, 89}, 400000}, {{0, 0}, 5000000},   {{-70, -40}, 1},       {{10.01, 45}, 2500},
  };
  for (const auto& [centre, meters] : circles) {
    // Haversin's result is multiplied by 1000 to compare with meters, so it is read in kilometres.
    // The edge of the circle counts as inside.
    const Set want = expected([&](Point p) { return geo::Haversin(centre.Lon, centre.Lat, p.Lon, p.Lat) * 1000 <= meters; });
    for (const SearcherOptions* options : {&kScored, &kUnscored}) {
      EXPECT_EQ(found(NewGeoPointDistanceSearcher(reader(), centre.Lon, centre.Lat, meters, "loc", 1, *options)), want)
          << centre.Lon << "," << centre.Lat << " " << meters << " " << options->Score;
    }
  }
}

TEST_F(GeoSearchersTest, PolygonsMatchTheDocumentsWithAPointInside) {
  // The cases are a triangle, a concave C, a V-notched shape whose notch cuts through the cluster
  // around (-70, -40), the whole map, and a tiny triangle inside the packed cluster.
  const std::vector<std::vector<Point>> polygons = {
      {{7, 42}, {13, 44}, {9, 48}},
      // Concave: a "C" open to the east around the cluster at (10, 45).
      {{6, 41}, {14, 41}, {14, 43}, {9, 43}, {9, 47}, {14, 47}, {14, 49}, {6, 49}},
      {{-120, -70}, {-30, -70}, {-30, 10}, {-75, -45}, {-120, 10}},
      {{-180, -90}, {180, -90}, {180, 90}, {-180, 90}},
      {{9.97, 44.96}, {10.03, 44.99}, {9.99, 45.04}},
  };
  for (const auto& polygon : polygons) {
    const Set want = expected([&](Point p) { return inPolygon(polygon, p); });
    EXPECT_FALSE(want.empty());
    for (const SearcherOptions* options : {&kScored, &kUnscored}) {
      EXPECT_EQ(found(NewGeoBoundedPolygonSearcher(reader(), polygon, "loc", 1, *options)), want)
          << polygon.size() << " points " << options->Score;
    }
  }
}

// ---- edge cases on a handful of placed points ----

class GeoEdgeCasesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    index_ = new testing::TestIndex(kGeoMapping);
    // Points are given as [lon, lat] arrays, an array of objects and a single object. "edge" and
    // "outside" differ by 0.001° of longitude across a box edge, and "unplaced" has no point.
    index_->AddBatch({
        {"corner", R"({"loc":[10,20]})"},
        {"edge", R"({"loc":[30,31.5]})"},
        {"outside", R"({"loc":[30.001,31.5]})"},
        {"east", R"({"loc":[179.9,0.5]})"},
        {"west", R"({"loc":[-179.9,-0.5]})"},
        {"middle", R"({"loc":[0,0]})"},
        {"vertex", R"({"loc":[-7,3]})"},
        {"notch", R"({"loc":[-5,6]})"},
        {"base", R"({"loc":[-5,1.5]})"},
        {"pair", R"({"loc":[{"lon":-50,"lat":-50},{"lon":60,"lat":60}]})"},
        {"pole", R"({"loc":{"lon":170,"lat":89.95}})"},
        {"unplaced", R"({"name":"no point"})"},
    });
  }
  static void TearDownTestSuite() { delete index_; }

  static Set found(Result<std::unique_ptr<Searcher>> built) {
    auto searcher = testing::Built(std::move(built));
    if (searcher == nullptr) return {};
    return testing::IDs(testing::Drain(index_->Reader(), *searcher));
  }

  static testing::TestIndex* index_;
};

testing::TestIndex* GeoEdgeCasesTest::index_ = nullptr;

TEST_F(GeoEdgeCasesTest, BoxEdgesAreInsideAndTheAntimeridianSplitsABox) {
  auto& r = index_->Reader();
  // "corner" sits on the box's minimum corner and "edge" on its maximum corner, and both match.
  // "outside" lies 0.001° past MaxLon and does not.
  EXPECT_EQ(found(NewGeoBoundingBoxSearcher(r, 10, 20, 30, 31.5, "loc", 1, kScored, true)), (Set{"corner", "edge"}));
  // The box from longitude 179 to -179 wraps. It finds the points either side of 180° but not
  // "middle" at longitude 0.
  EXPECT_EQ(found(boxSearcher(r, 179, 1, -179, -1, "loc", 1, kScored, true)), (Set{"east", "west"}));
  // Only the second point of "pair", at (60, 60), lies in this box, and one point is enough.
  EXPECT_EQ(found(boxSearcher(r, 59, 61, 61, 59, "loc", 1, kScored, true)), (Set{"pair"}));
  // A box with no points gives a searcher with no hits, not a failure.
  EXPECT_EQ(found(NewGeoBoundingBoxSearcher(r, 100, 10, 110, 20, "loc", 1, kScored, true)), Set{});
}

TEST_F(GeoEdgeCasesTest, PolygonVerticesAreInsideAndANotchIsNot) {
  // A "U": the notch between its arms opens to the north.
  const std::vector<Point> u = {{-10, 0}, {0, 0}, {0, 10}, {-3, 10}, {-3, 3}, {-7, 3}, {-7, 10}, {-10, 10}};
  EXPECT_EQ(found(NewGeoBoundedPolygonSearcher(index_->Reader(), u, "loc", 1, kScored)),
            (Set{"vertex", "base", "middle"}));
  EXPECT_TRUE(GeoPolygonContains(u, {-7, 3}));
  EXPECT_FALSE(GeoPolygonContains(u, {-5, 6}));
}

TEST_F(GeoEdgeCasesTest, EveryPointOfADocumentCounts) {
  auto& r = index_->Reader();
  // Each circle reaches only one of pair's points. At latitude 50, 0.1° of longitude is about
  // 111.2 × cos 50° ≈ 7.1 km. At latitude 60, 0.1° of latitude is about 11.1 km. Both are within
  // 20 km.
  EXPECT_EQ(found(NewGeoPointDistanceSearcher(r, -50.1, -50, 20000, "loc", 1, kScored)), (Set{"pair"}));
  EXPECT_EQ(found(NewGeoPointDistanceSearcher(r, 60, 60.1, 20000, "loc", 1, kScored)), (Set{"pair"}));
}

// The longitudes differ by exactly 180, so the shortest path runs over the pole through 2 × 0.05°
// of arc. A test that compared only longitudes would never reach the point.
TEST_F(GeoEdgeCasesTest, ACircleOverThePoleReachesEveryLongitude) {
  // The point lies across the pole from the centre, about 11 km away.
  EXPECT_EQ(found(NewGeoPointDistanceSearcher(index_->Reader(), -10, 89.95, 20000, "loc", 1, kScored)),
            (Set{"pole"}));
}

TEST_F(GeoEdgeCasesTest, BadShapesFailWithTheirMessages) {
  auto& r = index_->Reader();
  const std::vector<Point> two = {{0, 0}, {1, 1}};
  // Two points are rejected while the searcher is built, before any search.
  auto polygon = NewGeoBoundedPolygonSearcher(r, two, "loc", 1, kScored);
  ASSERT_FALSE(polygon);
  EXPECT_EQ(polygon.error().message(), "Too few points specified for the polygon boundary");

  const std::vector<Point> offMap = {{0, 0}, {1, 1}, {200, 1}};
  auto wild = NewGeoBoundedPolygonSearcher(r, offMap, "loc", 1, kScored);
  ASSERT_FALSE(wild);
  // Bounds are printed with six decimals, and a single bad vertex fails the whole polygon.
  EXPECT_EQ(wild.error().message(), "invalid longitude 200.000000; must be between -180.000000 and 180.000000");

  auto distance = NewGeoPointDistanceSearcher(r, 0, 95, 1000, "loc", 1, kScored);
  ASSERT_FALSE(distance);
  EXPECT_EQ(distance.error().message(), "invalid latitude 95.000000; must be between -90.000000 and 90.000000");
}

// ---- readers that lack a capability or fail ----

// The engine's reader without a membership test, whose doc-value calls can
// fail.
class PlainReader : public testing::PlainReader {
 public:
  using testing::PlainReader::PlainReader;

  bool failDocValues = false;  // opening the doc-value reader fails
  bool failVisits = false;     // reading a document's values fails

  // failDocValues makes the opening itself fail. Otherwise the engine's reader is opened, and any
  // failure it returns is passed on. With failVisits set, that reader is swapped for one whose
  // every visit fails.
  Result<std::unique_ptr<index::DocValueReader>> DocValueReader(const std::vector<std::string>& fields) override {
    if (failDocValues) return Fail("doc values unavailable");
    NIMBO_ASSIGN_OR_RETURN(auto values, testing::PlainReader::DocValueReader(fields));
    if (!failVisits) return values;
    return std::make_unique<FailingValues>();
  }

 private:
  struct FailingValues final : index::DocValueReader {
    // Every visit fails, so a hit that needs its points read cannot be confirmed.
    Status VisitDocValues(std::string_view, const analysed::DocValueVisitor&) override { return Fail("unreadable"); }
  };
};

// Offers a membership test that cannot be opened.
class BrokenContainsReader final : public PlainReader, public index::IndexReaderContains {
 public:
  using PlainReader::PlainReader;
  // Deriving from IndexReaderContains offers a membership test, so the searcher asks for one and
  // receives this failure.
  Result<std::unique_ptr<index::FieldDictContains>> FieldDictContains(std::string_view) override {
    return Fail("dictionary unavailable");
  }
};

TEST_F(GeoSearchersTest, WithoutAMembershipTestCellsAreCheckedByTheirPostings) {
  // This reader has no membership test. Its cover must still equal the full reader's, list for
  // list and in order, and its box hits must equal the direct test.
  PlainReader plain(reader());
  const GeoBox box{9.98, 44.99, 10.01, 45.02};
  auto direct = ComputeGeoRange(0, 63, box.MinLon, box.MinLat, box.MaxLon, box.MaxLat, true, &reader(), "loc");
  auto byPostings = ComputeGeoRange(0, 63, box.MinLon, box.MinLat, box.MaxLon, box.MaxLat, true, &plain, "loc");
  ASSERT_TRUE(direct && byPostings);
  EXPECT_EQ(byPostings->OnBoundary, direct->OnBoundary);
  EXPECT_EQ(byPostings->NotOnBoundary, direct->NotOnBoundary);
  auto searcher = testing::Built(NewGeoBoundingBoxSearcher(plain, box.MinLon, box.MinLat, box.MaxLon, box.MaxLat,
                                                           "loc", 1, kScored, true));
  ASSERT_TRUE(searcher);
  EXPECT_EQ(testing::IDs(testing::Drain(plain, *searcher)), expected([&](Point p) { return inBox(p, box); }));
}

TEST_F(GeoSearchersTest, ReaderFailuresFailTheSearcherAndUnreadableHitsAreDropped) {
  BrokenContainsReader broken(reader());
  // The membership-test failure reaches the caller with its message unchanged, and no searcher is
  // made.
  auto noDictionary = NewGeoBoundingBoxSearcher(broken, 0, 40, 20, 50, "loc", 1, kScored, true);
  ASSERT_FALSE(noDictionary);
  EXPECT_EQ(noDictionary.error().message(), "dictionary unavailable");

  PlainReader noValues(reader());
  noValues.failDocValues = true;
  auto failsWithoutValues = [](Result<std::unique_ptr<Searcher>> built) {
    return !built && built.error().message() == "doc values unavailable";
  };
  // Box and distance searchers both open doc values when built, so a reader that cannot open them
  // fails the build.
  EXPECT_TRUE(failsWithoutValues(NewGeoBoundingBoxSearcher(noValues, 0, 40, 20, 50, "loc", 1, kScored, true)));
  EXPECT_TRUE(failsWithoutValues(NewGeoPointDistanceSearcher(noValues, 10, 45, 1000, "loc", 1, kScored)));

  // Documents of inner cells match without their points being read; every
  // hit that needs its points read is dropped.
  PlainReader unreadable(reader());
  unreadable.failVisits = true;
  // (The packed points straddle the box's west edge.)
  auto box = testing::Built(NewGeoBoundingBoxSearcher(unreadable, 10, 40, 20, 50, "loc", 1, kScored, true));
  // The hits must be a non-empty strict subset of the documents in the box. Only documents in
  // inner cells come back, and border documents whose points cannot be read are lost.
  const Set boxHits = testing::IDs(testing::Drain(unreadable, *box));
  const Set inBoxIDs = expected([](Point p) { return inBox(p, {10, 40, 20, 50}); });
  EXPECT_FALSE(boxHits.empty());
  EXPECT_LT(boxHits.size(), inBoxIDs.size());
  EXPECT_TRUE(std::includes(inBoxIDs.begin(), inBoxIDs.end(), boxHits.begin(), boxHits.end()));
  // The circle's hits all need their points read, so the test expects every hit to be dropped.
  auto circle = testing::Built(NewGeoPointDistanceSearcher(unreadable, 10, 45, 100000, "loc", 1, kScored));
  EXPECT_EQ(testing::IDs(testing::Drain(unreadable, *circle)), Set{});
}

// ---- the filtering searcher ----

TEST(FilteringSearcherTest, RejectedHitsAreSkippedByNextAndAdvance) {
  testing::TestIndex index;
  // Every document holds the term, so the term searcher alone would return all five.
  for (const char* id : {"a", "b", "c", "d", "e"}) index.Add(id, R"({"body":"fox"})");
  auto& r = index.Reader();
  const std::string rejected = index.InternalID("c");
  const std::string alsoRejected = index.InternalID("d");
  // The filter rejects "c" and "d". As neighbours, they test two rejections in a row.
  auto searcher = NewFilteringSearcher(testing::Built(NewTermSearcher(r, "fox", "body", 1, kScored)),
                                       [&](const DocumentMatch& hit) {
                                         return hit.IndexInternalID != rejected && hit.IndexInternalID != alsoRejected;
                                       });
  // Count passes on the child's estimate, so it can exceed the number of hits that pass the
  // filter.
  EXPECT_EQ(searcher->Count(), 5u);  // the child's estimate
  EXPECT_EQ(searcher->DocumentMatchPoolSize(), 1);
  EXPECT_EQ(testing::IDs(testing::Drain(r, *searcher)), (Set{"a", "b", "e"}));

  auto again = NewFilteringSearcher(testing::Built(NewTermSearcher(r, "fox", "body", 1, kScored)),
                                    [&](const DocumentMatch& hit) { return hit.IndexInternalID != rejected; });
  testing::SearchRun run(r, *again);
  // Advancing to "c" lands on it, but the filter rejects it, so the searcher moves on to "d". "e"
  // follows, and then the run ends.
  auto landed = run.Advance(rejected);
  ASSERT_TRUE(landed);
  EXPECT_EQ(landed->id, "d");
  auto next = run.Next();
  ASSERT_TRUE(next);
  EXPECT_EQ(next->id, "e");
  EXPECT_FALSE(run.Next());
  EXPECT_EQ(run.Pool().Available(), 2u);  // every rejected hit went back
  EXPECT_TRUE(again->Close());
}

}  // namespace
}  // namespace nimbo::search
