// Facet results of several indexes merged and trimmed, and their JSON form.

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include "search/facet/facet_result.h"
#include "util/json_writer.h"

namespace nimbo::search {
namespace {

// Serialises through WriteJson and parses the text back, so tests compare boost::json values,
// whose object equality ignores key order and whitespace.
boost::json::value json(const FacetResult& result) {
  JsonWriter w;
  result.WriteJson(w);
  return boost::json::parse(w.str());
}

FacetResult named(const char* field) {
  FacetResult result;
  result.Field = field;
  return result;
}

// Total is set to other plus the sum of the term counts, and missing stays outside it: {x:3, y:2}
// with other 1 and missing 4 gives total 6.
FacetResult termsResult(std::vector<TermFacet> terms, uint64_t other, uint64_t missing) {
  FacetResult result = named("tag");
  result.Total = other;
  result.Missing = missing;
  result.Other = other;
  for (const auto& t : terms) result.Total += t.Count;
  result.Terms = std::move(terms);
  return result;
}

TEST(FacetResultTest, MergeSumsEqualTermsAndFixupMovesTheRestToOther) {
  FacetResult a = termsResult({{"x", 3}, {"y", 2}}, 1, 4);
  // The totals 6 and 7 add to 13, missing 4+1 to 5 and other 1+0 to 1; equal terms sum, so y
  // becomes 4 beside x with 3 and z with 5.
  a.Merge(termsResult({{"y", 2}, {"z", 5}}, 0, 1));
  EXPECT_EQ(a.Total, 13u);
  EXPECT_EQ(a.Missing, 5u);
  EXPECT_EQ(a.Other, 1u);
  // Keeping one term leaves z with 5; x's 3 and y's 4 go to other, 1+3+4 = 8, while total stays
  // 13.
  a.Fixup(1);
  EXPECT_EQ(json(a), boost::json::parse(R"({"field":"tag","total":13,"missing":5,"other":8,)"
                                        R"("terms":[{"term":"z","count":5}]})"));

  // Equal counts order by term, byte by byte.
  FacetResult ties = termsResult({{"b", 1}, {"\xc3\xa9", 1}, {"B", 1}, {"a", 2}}, 0, 0);
  // A limit of 10 is above the four terms, so nothing moves to other; a with count 2 leads, then
  // the count-1 terms by byte value: 'B' (0x42) before 'b' (0x62) before the term whose first byte
  // is 0xC3.
  ties.Fixup(10);
  std::vector<std::string> order;
  for (const auto& t : ties.Terms) order.push_back(t.Term);
  EXPECT_EQ(order, (std::vector<std::string>{"a", "B", "b", "\xc3\xa9"}));
  EXPECT_EQ(ties.Other, 0u);
}

TEST(FacetResultTest, MergeIntoAResultWithoutEntriesKeepsTheOthers) {
  // An index where nothing matched reports no terms; merging must not lose
  // those of the others, in either order.
  FacetResult empty = termsResult({}, 0, 0);
  // The merged-in term is taken over although this side had no terms to match it against.
  empty.Merge(termsResult({{"x", 2}}, 0, 0));
  EXPECT_EQ(empty.Terms.size(), 1u);
}

TEST(FacetResultTest, RangesMergeByBoundsNotName) {
  FacetResult a = named("n");
  a.NumericRanges = {{.Name = "low", .Min = std::nullopt, .Max = 10, .Count = 2},
                     {.Name = "mid", .Min = 10, .Max = 20, .Count = 1}};
  FacetResult b = named("n");
  b.NumericRanges = {{.Name = "small", .Min = std::nullopt, .Max = 10, .Count = 3},
                     {.Name = "open", .Min = 10, .Max = std::nullopt, .Count = 4}};
  // Ranges with equal Min and Max add their counts and keep this side's name, so low and small
  // give low with 5; open differs from mid in Max and is appended.
  a.Merge(b);
  // Fixup orders the ranges by count, highest first: low 5, open 4, mid 1.
  a.Fixup(10);
  EXPECT_EQ(json(a).at("numeric_ranges"),
            boost::json::parse(R"([{"name":"low","max":10,"count":5},{"name":"open","min":10,"count":4},)"
                               R"({"name":"mid","min":10,"max":20,"count":1}])"));

  FacetResult d = named("d");
  d.DateRanges = {{.Name = "old", .Start = std::nullopt, .End = "2020-01-01T00:00:00Z", .Count = 1}};
  FacetResult e = named("d");
  e.DateRanges = {{.Name = "old", .Start = std::nullopt, .End = "2020-01-01T00:00:00Z", .Count = 2},
                  {.Name = "new", .Start = "2020-01-01T00:00:00Z", .End = std::nullopt, .Count = 1}};
  // Without Fixup the merged order stays: old with 1+2 = 3, then the appended new.
  d.Merge(e);
  // A range with only an end has no "start" key, and the other way round.
  EXPECT_EQ(json(d).at("date_ranges"),
            boost::json::parse(R"([{"name":"old","end":"2020-01-01T00:00:00Z","count":3},)"
                               R"({"name":"new","start":"2020-01-01T00:00:00Z","count":1}])"));
}

TEST(FacetResultsTest, MergeByNameTakesOverNewNamesAndFixupsOnlyNamedOnes) {
  FacetResults a;
  a.Add("tags", termsResult({{"x", 1}, {"y", 1}}, 0, 0));
  FacetResults b;
  b.Add("tags", termsResult({{"x", 1}}, 0, 0));
  b.Add("more", termsResult({{"q", 1}, {"r", 1}}, 0, 0));
  // tags is in both and merges to x 2, y 1, total 3; more exists only in b and is taken over
  // whole.
  a.Merge(b);
  // Only tags is trimmed, y's 1 going to other, while more keeps both its terms; a name that is
  // not present is passed over without effect.
  a.Fixup("tags", 1);
  a.Fixup("absent", 1);
  JsonWriter w;
  a.WriteJson(w);
  EXPECT_EQ(boost::json::parse(w.str()),
            boost::json::parse(R"({"more":{"field":"tag","total":2,"missing":0,"other":0,)"
                               R"("terms":[{"term":"q","count":1},{"term":"r","count":1}]},)"
                               R"("tags":{"field":"tag","total":3,"missing":0,"other":1,)"
                               R"("terms":[{"term":"x","count":2}]}})"));
  // An entry-less result leaves every list out.
  FacetResult none = named("f");
  // Missing is not added to total, which stays 0.
  none.Missing = 2;
  EXPECT_EQ(json(none),
            boost::json::parse(R"({"field":"f","total":0,"missing":2,"other":0})"));
}

}  // namespace
}  // namespace nimbo::search
