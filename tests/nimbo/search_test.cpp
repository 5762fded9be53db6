// Searching through the facade over a small real index: which documents
// match, in which order, with which scores. Expected scores are computed
// here from the scoring model (tf = sqrt(freq), norm = 1/sqrt(field length)
// as a 32-bit float, idf = 1 + ln(docs / (docFreq + 1)), a query norm of
// 1/sqrt(sum of squared leaf weights) below compound queries, coord for
// disjunctions), never by calling the scorers.

#include <fmt/core.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "nimbo/index_impl.h"
#include "nimbo/search_request.h"
#include "search_fixture.h"
#include "util/json_parse.h"

namespace nimbo {
namespace {

// With dynamic off, only these four fields are indexed. body goes through the standard analyzer,
// so "Quick BROWN" matches the lowercase terms. tag uses the keyword analyzer, so each tag is a
// single term.
constexpr char kMapping[] =
    R"({"default_mapping":{"dynamic":false,"properties":{)"
    R"("body":{"fields":[{"type":"text","analyzer":"standard","index":true,"store":true,"include_term_vectors":true}]},)"
    R"("tag":{"fields":[{"type":"text","analyzer":"keyword","index":true,"store":true,"docvalues":true}]},)"
    R"("n":{"fields":[{"type":"number","index":true,"store":true,"docvalues":true}]},)"
    R"("when":{"fields":[{"type":"datetime","index":true,"store":true}]}}}})";

struct Doc {
  const char* id;
  const char* body;
  const char* tag;
  double n;
};

// Field lengths: a 3, b 4, c 2, d 5, e 1.
const Doc kDocs[] = {
    {"a", "quick brown fox", "x", 5},
    {"b", "quick quick fox jumps", "y", 3},
    {"c", "lazy dog", "x", 8},
    {"d", "brown dog quick fox sleeps", "z", 1},
    {"e", "fox", "y", 4},
};
// Used as the document count inside idf, so it must equal the number of entries in kDocs.
constexpr double kDocCount = 5;

// The round trip through float makes the expected values agree to 1e-12. Length 4 gives exactly
// 0.5; length 3 gives float(0.57735...).
double norm(int length) { return static_cast<float>(1.0 / std::sqrt(static_cast<double>(length))); }
// docFreq counts the documents holding the term. quick is in a, b and d, so idf(3) = 1 + ln(5/4) ≈
// 1.2231. fox is in a, b, d and e, so idf(4) = 1 + ln 1 = 1.
double idf(int docFreq) { return 1 + std::log(kDocCount / (docFreq + 1)); }
// A leaf's score before any query weight.
double fieldWeight(int freq, int length, int docFreq) { return std::sqrt(freq) * norm(length) * idf(docFreq); }

// All tests share one in-memory index, built once per suite. It is reached through a raw static
// pointer taken from the owning handle and deleted after Close in TearDownTestSuite.
class SearchTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto index = NewMemoryIndex(kMapping);
    ASSERT_TRUE(index) << index.error().message();
    index_ = std::move(*index).release();
    for (const auto& doc : kDocs) {
      // One stored instant with milliseconds, which results cut to seconds.
      const std::string when = std::string(doc.id) == "a" ? R"(,"when":"2020-05-06T07:08:09.123+02:00")" : "";
      // Doubled braces are literal in fmt. body and tag are inserted unescaped, so kDocs text must
      // contain no quotes or backslashes.
      auto json = ParseJson(fmt::format(R"({{"body":"{}","tag":"{}","n":{}{}}})", doc.body, doc.tag, doc.n, when));
      ASSERT_TRUE(json);
      // An ASSERT in SetUpTestSuite only returns from this function, leaving index_ partly filled
      // for the tests that follow.
      ASSERT_TRUE(index_->IndexDocument(doc.id, *json));
    }
  }
  static void TearDownTestSuite() {
    (void)index_->Close();
    delete index_;
  }

  // The search's result as JSON, or the error text.
  static boost::json::value search(const std::string& body) { return SearchAsJson(*index_, body); }

  // Collects hit IDs in result order. result must be an object with a "hits" array, otherwise the
  // boost::json accessors throw.
  static std::vector<std::string> ids(const boost::json::value& result) {
    std::vector<std::string> out;
    for (const auto& hit : result.at("hits").as_array()) out.emplace_back(hit.at("id").as_string());
    return out;
  }

  static IndexImpl* index_;
};

IndexImpl* SearchTest::index_ = nullptr;

// A single-term query on the body field.
std::string term(const char* t) { return fmt::format(R"({{"term":"{}","field":"body"}})", t); }

// Checks that every explanation node adds up: sums for "sum of:", products
// for "product of:" and the weight nodes.
void expectExplanationAddsUp(const boost::json::value& e) {
  const auto& object = e.as_object();
  const auto* children = object.if_contains("children");
  // Leaves have no children and nothing to add up. Nodes whose message is neither a sum nor a
  // product are still descended into, but their own value is not checked.
  if (children == nullptr) return;
  const std::string message(object.at("message").as_string());
  const double value = object.at("value").to_number<double>();
  double sum = 0;
  double product = 1;
  for (const auto& child : children->as_array()) {
    expectExplanationAddsUp(child);
    sum += child.at("value").to_number<double>();
    product *= child.at("value").to_number<double>();
  }
  if (message.ends_with("sum of:")) {
    EXPECT_NEAR(value, sum, 1e-12) << message;
  } else if (message.ends_with("product of:")) {
    EXPECT_NEAR(value, product, 1e-12) << message;
  }
}

TEST_F(SearchTest, MatchingSetsOrderAndScoresFollowTheModel) {
  // Document frequencies come from kDocs: quick in a, b, d; brown in a, d; dog in c, d; fox in a,
  // b, d, e.
  const double iQuick = idf(3), iBrown = idf(2), iDog = idf(2), iFox = idf(4);
  // Query norms of the two-leaf compounds.
  const double qnQuickBrown = 1 / std::sqrt(iQuick * iQuick + iBrown * iBrown);
  const double qnQuickDog = 1 / std::sqrt(iQuick * iQuick + iDog * iDog);
  const double qnQuickFox = 1 / std::sqrt(iQuick * iQuick + iFox * iFox);
  const double iLazy = idf(1);
  const double qnQuickDogLazy = 1 / std::sqrt(iQuick * iQuick + iDog * iDog + iLazy * iLazy);
  struct Case {
    std::string name;
    std::string query;
    std::vector<std::pair<std::string, double>> hits;  // in result order
  };
  // fieldWeight(2, 4, 3) ≈ 1.4142 × 0.5 × 1.2231 ≈ 0.865 for b, ahead of a ≈ 0.706 and d ≈ 0.547.
  // A lone term's weight, idf × boost, is divided by its own norm, so boost 5 cancels. In the
  // disjunctions, c, b and a match one of two clauses and are halved. With min 2, a and b match
  // only quick and drop out, and c and d match two of three, scaled by 2/3. The reversed phrase
  // matches nothing because no body has fox before quick. The unknown ID zz is skipped.
  const std::vector<Case> cases = {
      {"term", term("quick"),
       {{"b", fieldWeight(2, 4, 3)}, {"a", fieldWeight(1, 3, 3)}, {"d", fieldWeight(1, 5, 3)}}},
      {"term alone ignores its boost", R"({"term":"quick","field":"body","boost":5})",
       {{"b", fieldWeight(2, 4, 3)}, {"a", fieldWeight(1, 3, 3)}, {"d", fieldWeight(1, 5, 3)}}},
      {"absent term", term("cat"), {}},
      {"conjunction", fmt::format(R"({{"conjuncts":[{},{}]}})", term("quick"), term("brown")),
       {{"a", (fieldWeight(1, 3, 3) * iQuick + fieldWeight(1, 3, 2) * iBrown) * qnQuickBrown},
        {"d", (fieldWeight(1, 5, 3) * iQuick + fieldWeight(1, 5, 2) * iBrown) * qnQuickBrown}}},
      {"disjunction with coord", fmt::format(R"({{"disjuncts":[{},{}],"min":1}})", term("quick"), term("dog")),
       {{"d", (fieldWeight(1, 5, 3) * iQuick + fieldWeight(1, 5, 2) * iDog) * qnQuickDog},
        {"c", fieldWeight(1, 2, 2) * iDog * qnQuickDog / 2},
        {"b", fieldWeight(2, 4, 3) * iQuick * qnQuickDog / 2},
        {"a", fieldWeight(1, 3, 3) * iQuick * qnQuickDog / 2}}},
      {"disjunction min 2", fmt::format(R"({{"disjuncts":[{},{},{}],"min":2}})", term("quick"), term("dog"),
                                        term("lazy")),
       {{"c", (fieldWeight(1, 2, 2) * iDog + fieldWeight(1, 2, 1) * iLazy) * qnQuickDogLazy * 2 / 3},
        {"d", (fieldWeight(1, 5, 3) * iQuick + fieldWeight(1, 5, 2) * iDog) * qnQuickDogLazy * 2 / 3}}},
      {"phrase", R"({"terms":["quick","fox"],"field":"body"})",
       {{"b", (fieldWeight(2, 4, 3) * iQuick + fieldWeight(1, 4, 4) * iFox) * qnQuickFox},
        {"d", (fieldWeight(1, 5, 3) * iQuick + fieldWeight(1, 5, 4) * iFox) * qnQuickFox}}},
      {"phrase in reverse", R"({"terms":["fox","quick"],"field":"body"})", {}},
      {"match and", R"({"match":"Quick BROWN","field":"body","operator":"and"})",
       {{"a", (fieldWeight(1, 3, 3) * iQuick + fieldWeight(1, 3, 2) * iBrown) * qnQuickBrown},
        {"d", (fieldWeight(1, 5, 3) * iQuick + fieldWeight(1, 5, 2) * iBrown) * qnQuickBrown}}},
      {"boolean must and must not",
       fmt::format(R"({{"must":{{"conjuncts":[{}]}},"must_not":{{"disjuncts":[{}]}}}})", term("quick"),
                   term("brown")),
       {{"b", fieldWeight(2, 4, 3)}}},
      {"only must not", fmt::format(R"({{"must_not":{{"disjuncts":[{}]}}}})", term("fox")), {{"c", 1}}},
      {"doc IDs", R"({"ids":["e","c","zz"]})", {{"c", 1}, {"e", 1}}},
      {"match none", R"({"match_none":{}})", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // explain is turned on so that every hit carries an explanation tree to check against its
    // score.
    const auto result = search(fmt::format(R"({{"query":{},"explain":true}})", c.query));
    ASSERT_TRUE(result.is_object()) << boost::json::serialize(result);
    const auto& hits = result.at("hits").as_array();
    ASSERT_EQ(hits.size(), c.hits.size()) << boost::json::serialize(result);
    // The default size is larger than five documents, so total_hits equals the number of hits
    // returned.
    EXPECT_EQ(result.at("total_hits").to_number<uint64_t>(), c.hits.size());
    for (size_t i = 0; i < hits.size(); ++i) {
      EXPECT_EQ(hits[i].at("id").as_string(), c.hits[i].first) << i;
      EXPECT_NEAR(hits[i].at("score").to_number<double>(), c.hits[i].second, 1e-12) << i;
      EXPECT_NEAR(hits[i].at("explanation").at("value").to_number<double>(), hits[i].at("score").to_number<double>(),
                  1e-12);
      expectExplanationAddsUp(hits[i].at("explanation"));
    }
  }
}

TEST_F(SearchTest, PagingAndSortingAgreeWithSortingTheFullResult) {
  const std::string all = R"({"match_all":{}})";
  // By n ascending: d 1, b 3, e 4, a 5, c 8.
  const auto full = search(fmt::format(R"({{"query":{},"sort":["n"],"size":10}})", all));
  ASSERT_TRUE(full.is_object()) << boost::json::serialize(full);
  EXPECT_EQ(ids(full), (std::vector<std::string>{"d", "b", "e", "a", "c"}));
  const auto desc = search(fmt::format(R"({{"query":{},"sort":["-n"]}})", all));
  EXPECT_EQ(ids(desc), (std::vector<std::string>{"c", "a", "e", "b", "d"}));
  // Tags ascend, x (a, c), y (b, e), z (d), and IDs descend within a tag, which gives c, a, e, b,
  // d.
  const auto byTag = search(fmt::format(R"({{"query":{},"sort":["tag","-_id"]}})", all));
  EXPECT_EQ(ids(byTag), (std::vector<std::string>{"c", "a", "e", "b", "d"}));

  // from 2 skips d and b, and total_hits still counts all five matches.
  const auto page = search(fmt::format(R"({{"query":{},"sort":["n"],"size":2,"from":2}})", all));
  EXPECT_EQ(ids(page), (std::vector<std::string>{"e", "a"}));
  EXPECT_EQ(page.at("total_hits").to_number<uint64_t>(), 5u);
  // A from past the last match yields an empty page, not an error.
  const auto beyond = search(fmt::format(R"({{"query":{},"sort":["n"],"from":7}})", all));
  EXPECT_TRUE(beyond.at("hits").as_array().empty());
  EXPECT_EQ(beyond.at("total_hits").to_number<uint64_t>(), 5u);

  // After and before the third hit of the full order, by its sort values.
  const auto& third = full.at("hits").as_array()[2].at("sort");
  const auto after = search(
      fmt::format(R"({{"query":{},"sort":["n"],"size":10,"search_after":{}}})", all, boost::json::serialize(third)));
  EXPECT_EQ(ids(after), (std::vector<std::string>{"a", "c"}));
  const auto before = search(
      fmt::format(R"({{"query":{},"sort":["n"],"size":10,"search_before":{}}})", all, boost::json::serialize(third)));
  EXPECT_EQ(ids(before), (std::vector<std::string>{"d", "b"}));
  // The echoed request is the one asked for, not its reversed form.
  EXPECT_TRUE(before.at("request").at("search_after").is_null());
  EXPECT_EQ(before.at("request").at("search_before"), third);
  EXPECT_EQ(before.at("request").at("sort"), boost::json::parse(R"(["n"])"));
}

TEST_F(SearchTest, FieldsLoadStoredValues) {
  // "*" already loads every stored field, and naming n again adds its value a second time.
  const auto result = search(R"({"query":{"ids":["a"]},"fields":["*","n"]})");
  ASSERT_TRUE(result.is_object()) << boost::json::serialize(result);
  const auto& fields = result.at("hits").as_array()[0].at("fields");
  EXPECT_EQ(fields.at("body"), boost::json::value("quick brown fox"));
  EXPECT_EQ(fields.at("tag"), boost::json::value("x"));
  // Named beside "*", n contributes twice.
  EXPECT_EQ(boost::json::serialize(fields.at("n")), "[5,5]");
  // 07:08:09.123 at +02:00 comes back as 05:08:09 in UTC.
  EXPECT_EQ(fields.at("when"), boost::json::value("2020-05-06T05:08:09Z"));
}

TEST_F(SearchTest, HooksSeeTheEstimateAndCancellationStopsTheSearch) {
  auto json = ParseJson(R"({"query":{"match_all":{}}})");
  ASSERT_TRUE(json);
  uint64_t started = 0;
  uint64_t ended = 0;
  search::CallContext ctx;
  // The start hook receives the estimate before the search runs, and the end hook must later see
  // the same number.
  ctx.SearchQueryStartCallback = [&](uint64_t estimate) -> Status {
    started = estimate;
    return {};
  };
  ctx.SearchQueryEndCallback = [&](uint64_t estimate) -> Status {
    ended = estimate;
    return {};
  };
  auto request = SearchRequest::FromJson(*json);
  ASSERT_TRUE(request);
  auto result = index_->SearchInContext(ctx, *request);
  ASSERT_TRUE(result) << result.error().message();
  EXPECT_GT(started, 0u);
  EXPECT_EQ(ended, started);

  // A refusing start hook ends the search with its error and no end call.
  ended = 0;
  // The hook's error is returned as the search's error.
  ctx.SearchQueryStartCallback = [](uint64_t) -> Status { return Fail("too much memory"); };
  result = index_->SearchInContext(ctx, *request);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "too much memory");
  EXPECT_EQ(ended, 0u);

  std::stop_source stop;
  // The stop is requested before the search begins, so the search fails with the cancellation
  // error.
  stop.request_stop();
  search::CallContext cancelled;
  cancelled.Stop = stop.get_token();
  result = index_->SearchInContext(cancelled, *request);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), search::ErrSearchCancelled().message());
}

TEST_F(SearchTest, LocationsAndScoreModeNone) {
  // In "quick brown fox", fox is the third term, and it starts after the 12 bytes of "quick brown
  // ", spanning 12 to 15.
  const auto located = search(fmt::format(R"({{"query":{},"includeLocations":true}})", term("fox")));
  ASSERT_TRUE(located.is_object()) << boost::json::serialize(located);
  const auto& hits = located.at("hits").as_array();
  ASSERT_FALSE(hits.empty());
  for (const auto& hit : hits) {
    // Only document a's locations are compared exactly.
    if (hit.at("id") != "a") continue;
    EXPECT_EQ(boost::json::serialize(hit.at("locations")),
              R"({"body":{"fox":[{"pos":3,"start":12,"end":15,"array_positions":null}]}})");
  }
  // With score "none", all three quick documents still match, each with score 0, and the request
  // echoes the mode.
  const auto unscored = search(fmt::format(R"({{"query":{},"score":"none"}})", term("quick")));
  ASSERT_TRUE(unscored.is_object()) << boost::json::serialize(unscored);
  EXPECT_EQ(unscored.at("hits").as_array().size(), 3u);
  for (const auto& hit : unscored.at("hits").as_array()) EXPECT_EQ(hit.at("score").to_number<double>(), 0);
  EXPECT_EQ(unscored.at("request").at("score"), "none");
}

TEST_F(SearchTest, RequestErrors) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{}", "unknown query type"},
      {R"({"query":{"match_all":{}},"size":"ten"})", "cannot unmarshal string into SearchRequest.size of type int"},
      {R"({"query":{"match_all":{}},"sort":[{"by":"nothing"}]})", "unknown search sort by: nothing"},
      {R"({"query":{"match_all":{}},"search_after":["1"],"search_before":["1"]})",
       "cannot use search after and search before together"},
      {R"({"query":{"match_all":{}},"search_after":["1","2"]})", "search after must have same size as sort order"},
      {R"({"query":{"match_all":{}},"from":1,"search_before":["1"]})", "cannot use search before with from !=0"},
      {R"({"query":{"match_all":{}},"facets":{"f":{"field":"n","numeric_ranges":[{"name":"r"}]}}})",
       "numeric range query must specify either min, max or both for range name 'r'"},
  };
  for (const auto& [body, message] : cases) {
    // A failing search comes back as its error message in a JSON string. "{}" fails because it has
    // no query.
    EXPECT_EQ(search(body), boost::json::value(message)) << body;
  }
}

TEST_F(SearchTest, RequestDefaultsAndEcho) {
  // A negative size falls back to 10 and a negative from to 0. The sort defaults to descending
  // score, and with no errors the status has no errors member.
  const auto result = search(R"({"query":{"match_all":{}},"size":-5,"from":-1})");
  ASSERT_TRUE(result.is_object()) << boost::json::serialize(result);
  const auto& request = result.at("request");
  EXPECT_EQ(request.at("size"), 10);
  EXPECT_EQ(request.at("from"), 0);
  EXPECT_EQ(request.at("sort"), boost::json::parse(R"(["-_score"])"));
  EXPECT_EQ(boost::json::serialize(result.at("status")), R"({"total":1,"failed":0,"successful":1})");
  EXPECT_TRUE(result.at("facets").is_null());
  // An explicitly empty sort stays empty instead of taking the default.
  const auto none = search(R"({"query":{"match_all":{}},"sort":[]})");
  EXPECT_EQ(none.at("request").at("sort"), boost::json::array());
}

}  // namespace
}  // namespace nimbo
