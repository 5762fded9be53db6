// The collector over a real engine reader: sort values come from the
// engine's doc values (numbers coded at several precisions, several terms
// per text field, geo points) and IDs from its ID lookup.

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include "../../index/tessel/snapshot_fixture.h"
#include "document/geo_point_field.h"
#include "search/collector/top_n_collector.h"
#include "search/searcher/match_all_searcher.h"
#include "search/sort_parse.h"

namespace nimbo::search {
namespace {

using tessel::testing::kIndexStoreDocValues;
using tessel::testing::MakeDoc;
using tessel::testing::Number;
using tessel::testing::Text;

// Builds a two-segment index snapshot of five documents and checks the top-N collector's order
// when sorting by a price number, by a name text field with several terms, by ID and by geo
// distance, and when paging after a hit's sort values. SetUp fills the reader that every test
// shares. collect runs a match-all search through the given collector and returns each hit's ID
// and sort values in result order. sort parses a JSON sort array.
tessel::testing::Field Point(double lon, double lat) {
  return std::make_unique<document::GeoPointField>("loc", std::vector<uint64_t>{}, lon, lat,
                                                   analysed::FieldIndexingOptions(kIndexStoreDocValues));
}

class TopNCollectorIndexTest : public tessel::testing::SnapshotTest {
 protected:
  void SetUp() override {
    std::vector<tessel::testing::Doc> first;
    first.push_back(MakeDoc("a", Number("price", 30, kIndexStoreDocValues), Text("name", "pear", kIndexStoreDocValues),
                            Point(2, 0)));
    first.push_back(MakeDoc("b", Number("price", -5, kIndexStoreDocValues),
                            Text("name", "kiwi apple", kIndexStoreDocValues), Point(0, 1)));
    first.push_back(MakeDoc("c", Text("name", "fig", kIndexStoreDocValues)));
    std::vector<tessel::testing::Doc> second;
    second.push_back(MakeDoc("d", Number("price", 12.5, kIndexStoreDocValues), Point(10, 10)));
    second.push_back(
        MakeDoc("e", Number("price", 30, kIndexStoreDocValues), Text("name", "date", kIndexStoreDocValues)));
    // Documents a, b and c go in the first segment and d and e in the second, so index order runs
    // from a to e across both segments.
    reader_ = index::IndexReaderHandle(std::make_unique<tessel::IndexSnapshotReader>(
        SnapshotOf({SegmentOf(std::move(first)), SegmentOf(std::move(second))})));
  }

  // IDs of every hit, in the collector's order, and their sort values.
  std::pair<std::vector<std::string>, std::vector<std::vector<std::string>>> collect(
      std::unique_ptr<TopNCollector> collector) {
    auto searcher = NewMatchAllSearcher(*reader_, 1, SearcherOptions{});
    // EXPECT rather than ASSERT, since gtest's fatal assertions only compile in functions
    // returning void.
    EXPECT_TRUE(searcher);
    const Status status = collector->Collect(CallContext{}, **searcher, *reader_);
    EXPECT_TRUE(status) << status.error().message();
    std::pair<std::vector<std::string>, std::vector<std::vector<std::string>>> out;
    for (const DocumentMatch* hit : collector->Results()) {
      out.first.push_back(hit->ID);
      out.second.push_back(hit->Sort);
    }
    return out;
  }

  // Dereferences the parse result without checking it, so every JSON string passed in must be a
  // valid sort order.
  SortOrder sort(std::string_view json) { return *ParseSortOrderJSON(boost::json::parse(json).as_array()); }

  index::IndexReaderHandle reader_;
};

TEST_F(TopNCollectorIndexTest, OrdersByDocValues) {
  // Worked cases: by max name term b sorts as kiwi and by min as apple, and d, with no name, comes
  // last. From [0,0], b at (0,1) is nearer than a at (2,0). With desc true, c and e, which have no
  // point, come first, unlike the price sorts where a missing value stays last.
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      // Numbers compare by value, not by their coarser codes; ties keep
      // index order; a missing value goes last either way.
      {R"(["price"])", {"b", "d", "a", "e", "c"}},
      {R"(["-price"])", {"a", "e", "d", "b", "c"}},
      {R"([{"by":"field","field":"price","missing":"first"}])", {"c", "b", "d", "a", "e"}},
      {R"([{"by":"field","field":"name","mode":"max"}])", {"e", "c", "b", "a", "d"}},
      {R"([{"by":"field","field":"name","mode":"min"}])", {"b", "e", "c", "a", "d"}},
      {R"(["-price", "-_id"])", {"e", "a", "d", "b", "c"}},
      {R"([{"by":"geo_distance","field":"loc","location":[0,0],"unit":"km"}])", {"b", "a", "d", "c", "e"}},
      {R"([{"by":"geo_distance","field":"loc","location":[0,0],"desc":true}])", {"c", "e", "d", "a", "b"}},
  };
  for (const auto& [json, want] : cases) {
    SCOPED_TRACE(json);
    EXPECT_EQ(collect(NewTopNCollector(10, 0, sort(json))).first, want);
  }
}

TEST_F(TopNCollectorIndexTest, SearchAfterTheSortValuesOfAHit) {
  // Rank 1 of the ascending price order is d at 12.5, so values[1] is d's position and values[2]
  // is a's.
  const auto [ids, values] = collect(NewTopNCollector(10, 0, sort(R"(["price"])")));
  ASSERT_EQ(ids[1], "d");
  EXPECT_EQ(collect(NewTopNCollectorAfter(10, sort(R"(["price"])"), values[1])).first,
            (std::vector<std::string>{"a", "e", "c"}));
  // "a" and "e" share a price: after either, both are excluded.
  EXPECT_EQ(collect(NewTopNCollectorAfter(10, sort(R"(["price"])"), values[2])).first, std::vector<std::string>{"c"});
  // With the ID as a second key the tie at 30 splits: after (30, a) the next hit is e, and a size
  // of 1 cuts off c.
  EXPECT_EQ(collect(NewTopNCollectorAfter(1, sort(R"(["price", "_id"])"), {values[2][0], "a"})).first,
            std::vector<std::string>{"e"});
}

}  // namespace
}  // namespace nimbo::search
