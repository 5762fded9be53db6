// Search requests and results on their own: merging, the text form, and
// what a request writes back.

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include "nimbo/config.h"
#include "nimbo/search_request.h"
#include "nimbo/search_result.h"
#include "util/json_parse.h"
#include "util/json_writer.h"

namespace nimbo {
namespace {

// Parses the JSON text and decodes it into a SearchRequest. Failures are recorded with EXPECT_TRUE
// because gtest's ASSERT macros can only be used in functions that return void.
SearchRequest request(const char* json) {
  Config();
  auto parsed = ParseJson(json);
  EXPECT_TRUE(parsed);
  auto decoded = SearchRequest::FromJson(*parsed);
  EXPECT_TRUE(decoded) << decoded.error().message();
  return std::move(*decoded);
}

// Merge adds Total, Failed and Successful field by field (1+1, 0+1, 1+0) and takes over the other
// side's errors keyed by name, so the JSON reads 2, 1, 1 with error "b".
TEST(SearchStatusTest, MergeAddsCountsAndTakesErrors) {
  SearchStatus mine{.Total = 1, .Failed = 0, .Successful = 1, .Errors = {}};
  SearchStatus other{.Total = 1, .Failed = 1, .Successful = 0, .Errors = {{"b", Error("gone")}}};
  mine.Merge(other);
  JsonWriter w;
  mine.WriteJson(w);
  EXPECT_EQ(w.str(), R"({"total":2,"failed":1,"successful":1,"errors":{"b":"gone"}})");
}

// Hits are appended in order, x then y. Totals add, 3 + 4 = 7, and MaxScore becomes the larger of
// 1 and 2.
TEST(SearchResultTest, MergeAppendsHitsAndKeepsTheLargerMaxScore) {
  SearchResult a;
  a.Hits.emplace_back().ID = "x";
  a.Total = 3;
  a.MaxScore = 1;
  SearchResult b;
  b.Hits.emplace_back().ID = "y";
  b.Total = 4;
  b.MaxScore = 2;
  a.Merge(std::move(b));
  ASSERT_EQ(a.Hits.size(), 2u);
  EXPECT_EQ(a.Hits[1].ID, "y");
  EXPECT_EQ(a.Total, 7u);
  EXPECT_EQ(a.MaxScore, 2);
}

// Total is summed from the term counts before the vector is moved into the result. For example,
// {x:2, y:1} with missing 1 gives Total 3, Missing 1.
search::FacetResults tagFacet(std::vector<search::TermFacet> terms, uint64_t missing) {
  search::FacetResult result;
  result.Field = "tag";
  for (const auto& t : terms) result.Total += t.Count;
  result.Missing = missing;
  result.Terms = std::move(terms);
  search::FacetResults results;
  results.Add("tags", std::move(result));
  return results;
}

// The first merge into a facet-less result takes b's facets whole. The second adds c's into them:
// Total 3 + 4 = 7, Missing 1 + 2 = 3, and the shared term y 1 + 4 = 5, with x kept first. Merging
// a result with no facets leaves them unchanged.
TEST(SearchResultTest, MergeTakesOrMergesFacets) {
  SearchResult a;
  SearchResult b;
  b.Facets = tagFacet({{"x", 2}, {"y", 1}}, 1);
  a.Merge(std::move(b));
  ASSERT_TRUE(a.Facets);
  SearchResult c;
  c.Facets = tagFacet({{"y", 4}}, 2);
  a.Merge(std::move(c));
  SearchResult none;
  a.Merge(std::move(none));
  ASSERT_TRUE(a.Facets);
  const search::FacetResult& tags = *a.Facets->Find("tags");
  EXPECT_EQ(tags.Total, 7u);
  EXPECT_EQ(tags.Missing, 3u);
  ASSERT_EQ(tags.Terms.size(), 2u);
  EXPECT_EQ(tags.Terms[1].Term, "y");
  EXPECT_EQ(tags.Terms[1].Count, 5u);
}

TEST(SearchResultTest, TextForm) {
  SearchRequest req = request(R"({"query":{"match_all":{}},"from":2})");
  SearchResult result;
  // The result holds a pointer to req, so req must outlive it, and later edits to req such as Size
  // show up in String().
  result.Request = &req;
  // With Total 0 the text is just "No matches", with no trailing newline.
  EXPECT_EQ(result.String(), "No matches");
  result.Total = 12;
  result.Took = std::chrono::microseconds(1500);
  auto& hit = result.Hits.emplace_back();
  hit.ID = "doc";
  hit.Score = 0.5;
  hit.Fragments["title"] = {"a <mark>b</mark>"};
  hit.AddFieldValue("title", "a b");
  hit.AddFieldValue("pages", 12.0);
  // Hits are numbered from from + 1, so with from 2 the single hit is shown as 3. Took 1500
  // microseconds prints as 1.5ms, the score prints with six decimals, and 12.0 prints as 12.
  EXPECT_EQ(result.String(),
            "12 matches, showing 3 through 3, took 1.5ms\n"
            "    3. doc (0.500000)\n"
            "\ttitle\n\t\ta <mark>b</mark>\n"
            "\tpages\n\t\t12\n");
  // Size 0 drops both the hit listing and its "showing" range, leaving only the count and the
  // time.
  req.Size = 0;
  EXPECT_EQ(result.String(), "12 matches, took 1.5ms\n");

  // Facets follow in every form, "No matches" included.
  result.Facets = tagFacet({{"x", 2}, {"y", 1}}, 0);
  // After Fixup with 1, only the first term x(2) is listed, and y's count of 1 appears as
  // Other(1).
  result.Facets->Fixup("tags", 1);
  EXPECT_EQ(result.String(), "12 matches, took 1.5ms\nFacets:\ntags(3)\n\tx(2)\n\tOther(1)\n");
  result.Total = 0;
  // "No matches" carries no newline, so "Facets:" follows it directly.
  EXPECT_EQ(result.String(), "No matchesFacets:\ntags(3)\n\tx(2)\n\tOther(1)\n");
}

// Writing back emits every member in a fixed order and fills absent ones with defaults. These are
// from 0, highlight fields null, explain and includeLocations false, and search_before null. A
// date range without an end gets the zero instant, written before name and start.
TEST(SearchRequestTest, WritesBackEveryMemberInOrder) {
  SearchRequest req = request(
      R"({"query":{"term":"a","field":"f"},"size":3,"highlight":{"style":"html"},"fields":["*"],)"
      R"("facets":{"when":{"size":2,"field":"d","date_ranges":[{"name":"new","start":"2020-01-01"}]}},)"
      R"("sort":["-n",{"by":"field","field":"t","missing":"first"}],"score":"none","search_after":["x","y"]})");
  JsonWriter w;
  req.WriteJson(w);
  EXPECT_EQ(w.str(),
            R"({"query":{"term":"a","field":"f"},"size":3,"from":0,"highlight":{"style":"html","fields":null},)"
            R"("fields":["*"],"facets":{"when":{"size":2,"field":"d","date_ranges":[{"end":"0001-01-01T00:00:00Z",)"
            R"("name":"new","start":"2020-01-01"}]}},"explain":false,)"
            R"("sort":["-n",{"by":"field","field":"t","missing":"first"}],"includeLocations":false,)"
            R"("score":"none","search_after":["x","y"],"search_before":null})");
}

TEST(SearchRequestTest, FacetValidation) {
  struct Case {
    const char* facet;
    const char* message;  // empty: valid
  };
  // A start that does not parse as a date is reported as if the range had no bounds at all, while
  // a range with only an end passes.
  const Case cases[] = {
      {R"({"field":"n","numeric_ranges":[{"name":"a","min":1}],"date_ranges":[{"name":"b","start":"2020-01-01"}]})",
       "facet can only conain numeric ranges or date ranges, not both"},
      {R"({"field":"n","numeric_ranges":[{"name":"a","min":1},{"name":"a","max":2}]})",
       "numeric ranges contains duplicate name 'a'"},
      {R"({"field":"d","date_ranges":[{"name":"a","start":"2020-01-01"},{"name":"a","end":"2021-01-01"}]})",
       "date ranges contains duplicate name 'a'"},
      {R"({"field":"d","date_ranges":[{"name":"bad","start":"not a date"}]})",
       "date range query must specify either start, end or both for range name 'bad'"},
      {R"({"field":"d","date_ranges":[{"name":"ok","end":"2021-01-01T00:00:00Z"}]})", ""},
      {R"({"field":"t","size":5})", ""},
  };
  for (const auto& c : cases) {
    // Each facet text is spliced in as facet "f" of a match_all request, so every case string must
    // itself be a complete JSON object.
    SearchRequest req = request((std::string(R"({"query":{"match_all":{}},"facets":{"f":)") + c.facet + "}}").c_str());
    auto valid = req.Validate();
    // An empty message marks a case that must validate. Any other message must equal the error
    // text exactly.
    if (*c.message == '\0') {
      EXPECT_TRUE(valid) << c.facet << ": " << valid.error().message();
    } else {
      // ASSERT_FALSE stops the case before error() is read on a result that holds no error.
      ASSERT_FALSE(valid) << c.facet;
      EXPECT_EQ(valid.error().message(), c.message);
    }
  }
}

}  // namespace
}  // namespace nimbo
