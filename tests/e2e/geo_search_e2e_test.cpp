// Geo searching through the server: the box, distance and polygon queries
// over a field of city locations, and sorting by distance.

#include <fmt/core.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <boost/json/parse.hpp>
#include <memory>
#include <string>
#include <vector>

#include "explorer_process.h"
#include "http_client.h"

namespace nimbo::e2e {
namespace {

using Ids = std::vector<std::string>;

// Each test gets its own data directory and explorer, and a cities index filled in SetUp.
// explorer_ is declared after data_, so the process is destroyed before its directory.
class GeoSearchE2ETest : public ::testing::Test {
 protected:
  void SetUp() override {
    explorer_ = std::make_unique<ExplorerProcess>(std::vector<std::string>{"-dataDir", data_.path()});
    ASSERT_TRUE(explorer_->Running()) << explorer_->Stderr();
    // loc is a geopoint field that is indexed, stored and has doc values.
    put("/api/cities",
        R"({"default_mapping":{"properties":{"loc":{"fields":[)"
        R"({"type":"geopoint","index":true,"store":true,"docvalues":true}]}}}})");
    // The forms a point may take in a document: [lon, lat], an object, a
    // "lat,lon" string.
    put("/api/cities/paris", R"({"name":"Paris","loc":[2.35,48.86]})");
    put("/api/cities/london", R"({"name":"London","loc":{"lon":-0.13,"lat":51.51}})");
    put("/api/cities/brussels", R"({"name":"Brussels","loc":"50.85,4.35"})");
    put("/api/cities/berlin", R"({"name":"Berlin","loc":[13.40,52.52]})");
    put("/api/cities/suva", R"({"name":"Suva","loc":[178.44,-18.14]})");
    put("/api/cities/apia", R"({"name":"Apia","loc":[-171.76,-13.83]})");
    // Atlantis has no location, so it matches no geo query.
    put("/api/cities/atlantis", R"({"name":"Atlantis"})");
  }

  void put(const std::string& target, const std::string& body) {
    const HttpReply reply = Fetch(explorer_->port(), "PUT", target, body);
    ASSERT_EQ(reply.status, 200) << target << ": " << reply.body;
  }
  HttpReply search(const std::string& body) { return Fetch(explorer_->port(), "POST", "/api/cities/_search", body); }

  // The IDs of the hits in the order the server gave them.
  Ids hits(const std::string& body) {
    const HttpReply reply = search(body);
    EXPECT_EQ(reply.status, 200) << body << ": " << reply.body;
    Ids ids;
    // A failed search yields no IDs, and its error body is not parsed.
    if (reply.status != 200) return ids;
    const auto result = boost::json::parse(reply.body);
    for (const auto& hit : result.at("hits").as_array()) ids.emplace_back(hit.at("id").as_string());
    // total_hits must equal the number of hits returned, so the requested size must cover every
    // match.
    EXPECT_EQ(result.at("total_hits").to_number<uint64_t>(), ids.size()) << body;
    return ids;
  }
  Ids matches(const std::string& query) {
    // size 100 returns all seven documents; sorting the IDs makes the comparison independent of
    // score order.
    Ids ids = hits(fmt::format(R"({{"query":{},"size":100}})", query));
    std::sort(ids.begin(), ids.end());
    return ids;
  }

  TempDir data_;
  std::unique_ptr<ExplorerProcess> explorer_;
};

TEST_F(GeoSearchE2ETest, GeoQueriesFindTheirDocuments) {
  // In the second case, "45,20" is lat,lon, so the box reaches longitude 20 and takes in Berlin. A
  // box whose left edge lies east of its right edge wraps across the 180° meridian and finds Suva
  // and Apia. Swapping the edges spans longitudes -170 to 170, which holds neither city.
  const std::vector<std::pair<std::string, Ids>> cases = {
      {R"({"top_left":[-5,55],"bottom_right":[5,45],"field":"loc"})", {"brussels", "london", "paris"}},
      {R"({"top_left":{"lon":-5,"lat":55},"bottom_right":"45,20","field":"loc"})",
       {"berlin", "brussels", "london", "paris"}},
      // Crossing the 180° meridian.
      {R"({"top_left":[170,-10],"bottom_right":[-170,-20],"field":"loc"})", {"apia", "suva"}},
      {R"({"top_left":[-170,-10],"bottom_right":[170,-20],"field":"loc"})", {}},
      // Paris to London is about 344 km, to Brussels 264 km, to Berlin 878 km.
      {R"({"location":[2.35,48.86],"distance":"350km","field":"loc"})", {"brussels", "london", "paris"}},
      {R"({"location":{"lon":2.35,"lat":48.86},"distance":"300km","field":"loc"})", {"brussels", "paris"}},
      {R"({"location":"48.86,2.35","distance":"1m","field":"loc"})", {"paris"}},
      {R"({"polygon_points":[{"lon":-2,"lat":48},{"lon":6,"lat":48},{"lon":2,"lat":53}],"field":"loc"})", {"paris"}},
      {R"({"polygon_points":[[-10,40],[20,40],[20,60],[-10,60]],"field":"loc"})",
       {"berlin", "brussels", "london", "paris"}},
      // Inside a query tree, with boosts.
      {R"({"conjuncts":[{"location":[2.35,48.86],"distance":"1000km","field":"loc","boost":2},)"
       R"({"top_left":[0,60],"bottom_right":[20,50],"field":"loc"}]})",
       {"berlin", "brussels"}},
  };
  for (const auto& [query, expected] : cases) EXPECT_EQ(matches(query), expected) << query;
}

TEST_F(GeoSearchE2ETest, BadShapesFailTheSearchWithTheirMessages) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"polygon_points":[[0,0],[1,1]],"field":"loc"})", "Too few points specified for the polygon boundary"},
      {R"({"location":[2.35,95],"distance":"1km","field":"loc"})",
       "invalid latitude 95.000000; must be between -90.000000 and 90.000000"},
      {R"({"location":[2.35,48.86],"distance":"5min","field":"loc"})", R"(invalid number "5m")"},
  };
  // Each bad shape fails the whole search with 500 and its message after "error executing query:
  // ".
  for (const auto& [query, message] : cases) {
    const HttpReply reply = search(R"({"query":)" + query + "}");
    EXPECT_EQ(reply.status, 500) << query << ": " << reply.body;
    EXPECT_EQ(reply.body, "error executing query: " + message + "\n") << query;
  }
}

TEST_F(GeoSearchE2ETest, HitsSortByDistanceWithPointlessDocumentsLast) {
  // Left unclosed so that a caller can add "desc" before closing the object.
  const std::string sortByParis =
      R"({"by":"geo_distance","field":"loc","location":{"lon":2.35,"lat":48.86},"unit":"km")";
  const Ids nearest = {"paris", "brussels", "london", "berlin"};
  // All seven documents come back: the four European cities first, nearest to Paris first, and
  // Atlantis, which has no point, last.
  Ids ascending = hits(R"({"query":{"match_all":{}},"size":10,"sort":[)" + sortByParis + "}]}");
  ASSERT_EQ(ascending.size(), 7u);
  EXPECT_EQ(Ids(ascending.begin(), ascending.begin() + 4), nearest);
  EXPECT_EQ(ascending.back(), "atlantis");

  Ids descending = hits(R"({"query":{"match_all":{}},"size":10,"sort":[)" + sortByParis + R"(,"desc":true}]})");
  ASSERT_EQ(descending.size(), 7u);
  // In descending order the same four cities close the list, farthest first.
  EXPECT_EQ(Ids(descending.end() - 4, descending.end()), Ids(nearest.rbegin(), nearest.rend()));

  // Sorting a geo query's own hits.
  EXPECT_EQ(hits(R"({"query":{"location":[4.35,50.85],"distance":"400km","field":"loc"},"sort":[)" +
                 sortByParis + "}]}"),
            (Ids{"paris", "brussels", "london"}));
}

}  // namespace
}  // namespace nimbo::e2e
