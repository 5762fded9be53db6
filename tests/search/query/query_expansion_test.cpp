// What queries hand to their searchers: the match query's leaves, the
// match-phrase query's term lists, patterns, date bounds and boxes.

#include <gtest/gtest.h>

#include <cmath>

#include "mapping/index_mapping.h"
#include "numeric/float_sortable.h"
#include "query_test_support.h"
#include "search/query/date_range_query.h"
#include "search/query/geo_bounding_box_query.h"
#include "search/query/match_phrase_query.h"
#include "search/query/match_query.h"
#include "search/query/regexp_query.h"
#include "search/query/wildcard_query.h"

namespace nimbo::search {
namespace {

using testing::Parse;
using testing::Written;

class QueryExpansionTest : public testing::QueryTest {
 protected:
  // Parses `json` and hands the query back as a T the caller owns; a parse failure or a query of
  // another type records a test failure and returns null.
  template <typename T>
  std::unique_ptr<T> parseAs(std::string_view json) {
    auto query = Parse(json);
    EXPECT_TRUE(query) << json << ": " << query.error().message();
    if (!query) return nullptr;
    auto* typed = dynamic_cast<T*>(query->get());
    EXPECT_NE(typed, nullptr) << json;
    // The parse result gives up its pointer so that the returned unique_ptr alone deletes the
    // query.
    query->release();
    return std::unique_ptr<T>(typed);
  }

  // A default index mapping, fresh for each test, passed to every Expand and AnalyzedPhrase call
  // below.
  std::shared_ptr<mapping::IndexMapping> mapping_ = mapping::NewIndexMapping();
};

TEST_F(QueryExpansionTest, MatchBecomesOneLeafPerToken) {
  // The default analyzer lower-cases and drops English stop words.
  auto fuzzy = parseAs<MatchQuery>(R"({"match":"Quick the FOX","fuzziness":1,"prefix_length":2,"boost":3})");
  // "the" is dropped and the rest lower-cased; each token becomes a term leaf on the default field
  // "_all" carrying the match's fuzziness, prefix_length and boost, and the leaves are joined by a
  // disjunction with min 1.
  auto expanded = fuzzy->Expand(*mapping_);
  ASSERT_TRUE(expanded) << expanded.error().message();
  EXPECT_EQ(Written(**expanded),
            R"({"disjuncts":[{"term":"quick","prefix_length":2,"fuzziness":1,"field":"_all","boost":3},)"
            R"({"term":"fox","prefix_length":2,"fuzziness":1,"field":"_all","boost":3}],"min":1})");

  // With operator "and" the same leaves are joined by a conjunction instead, and the given field
  // replaces "_all".
  auto conjunction = parseAs<MatchQuery>(R"({"match":"quick fox","operator":"and","field":"body"})");
  expanded = conjunction->Expand(*mapping_);
  ASSERT_TRUE(expanded);
  EXPECT_EQ(Written(**expanded),
            R"({"conjuncts":[{"term":"quick","field":"body","boost":1},{"term":"fox","field":"body","boost":1}]})");

  // The keyword analyzer keeps the whole text as one token, with its case and its stop word.
  auto keyword = parseAs<MatchQuery>(R"({"match":"Quick the FOX","analyzer":"keyword"})");
  expanded = keyword->Expand(*mapping_);
  ASSERT_TRUE(expanded);
  EXPECT_EQ(Written(**expanded), R"({"disjuncts":[{"term":"Quick the FOX","field":"_all","boost":1}],"min":1})");

  auto stopWords = parseAs<MatchQuery>(R"({"match":"the and of"})");
  expanded = stopWords->Expand(*mapping_);
  ASSERT_TRUE(expanded);
  // Only stop words leaves no token, so expansion succeeds with a null query rather than an error.
  EXPECT_EQ(*expanded, nullptr);

  auto unknown = parseAs<MatchQuery>(R"({"match":"x","analyzer":"nope"})");
  expanded = unknown->Expand(*mapping_);
  ASSERT_FALSE(expanded);
  EXPECT_EQ(expanded.error().message(), "no analyzer named 'nope' registered");
}

TEST_F(QueryExpansionTest, MatchPhraseKeepsGapsOfRemovedStopWords) {
  auto query = parseAs<MatchPhraseQuery>(R"({"match_phrase":"quick the fox","field":"body"})");
  auto phrase = query->AnalyzedPhrase(*mapping_);
  ASSERT_TRUE(phrase);
  EXPECT_EQ(phrase->Field, "body");
  // Terms holds one list per position: the dropped "the" keeps its slot as an empty list, so "fox"
  // stays two positions after "quick".
  EXPECT_EQ(phrase->Terms, (std::vector<std::vector<std::string>>{{"quick"}, {}, {"fox"}}));

  // A leading stop word shifts nothing: positions count from the first token.
  query = parseAs<MatchPhraseQuery>(R"({"match_phrase":"the fox"})");
  phrase = query->AnalyzedPhrase(*mapping_);
  ASSERT_TRUE(phrase);
  EXPECT_EQ(phrase->Field, "_all");
  EXPECT_EQ(phrase->Terms, (std::vector<std::vector<std::string>>{{"fox"}}));

  query = parseAs<MatchPhraseQuery>(R"({"match_phrase":"the"})");
  phrase = query->AnalyzedPhrase(*mapping_);
  ASSERT_TRUE(phrase);
  EXPECT_TRUE(phrase->Terms.empty());
}

TEST_F(QueryExpansionTest, WildcardsAndRegexpsBecomePatterns) {
  // Each * becomes .* and each ? becomes ., while every regexp metacharacter, the backslash
  // included, is escaped; so "a*b?.c" reads as a.*b.\.c.
  EXPECT_EQ(WildcardToRegexp("a*b?.c"), R"(a.*b.\.c)");
  EXPECT_EQ(WildcardToRegexp(R"(+()^$.{}[]|\)"), R"(\+\(\)\^\$\.\{\}\[\]\|\\)");
  EXPECT_EQ(WildcardToRegexp("**"), ".*.*");

  // Only one leading caret is stripped from the pattern; a second one, or a caret elsewhere, is
  // kept.
  EXPECT_EQ(parseAs<RegexpQuery>(R"({"regexp":"^ab.*"})")->Pattern(), "ab.*");
  EXPECT_EQ(parseAs<RegexpQuery>(R"({"regexp":"^^a$"})")->Pattern(), "^a$");
  EXPECT_EQ(parseAs<RegexpQuery>(R"({"regexp":"a^"})")->Pattern(), "a^");
}

TEST_F(QueryExpansionTest, DateBoundsAreSortableNanoseconds) {
  auto onlyEnd = parseAs<DateRangeQuery>(R"({"end":"2020-01-02T00:00:00.000000007Z"})");
  auto bounds = onlyEnd->Endpoints();
  ASSERT_TRUE(bounds);
  EXPECT_EQ(bounds->Min, -INFINITY);
  // A missing start bound is -INFINITY; the end converts back to nanoseconds since the epoch:
  // 2020-01-02 is 1577923200 seconds, plus 7 nanoseconds.
  EXPECT_EQ(numeric::Float64ToInt64(bounds->Max), 1577923200LL * 1'000'000'000 + 7);

  auto before = parseAs<DateRangeQuery>(R"({"start":"1969-12-31T23:59:59Z","end":"1677-11-30T23:59:59Z"})");
  bounds = before->Endpoints();
  ASSERT_FALSE(bounds);
  // A failing bound makes Endpoints return an error naming that bound and its time.
  EXPECT_EQ(bounds.error().message(), "invalid/unsupported date range, end: 1677-11-30 23:59:59 +0000 UTC");
  auto start = parseAs<DateRangeQuery>(R"({"start":"1969-12-31T23:59:59Z"})")->Endpoints();
  ASSERT_TRUE(start);
  // One second before the epoch is -1'000'000'000 nanoseconds, and a missing end is +INFINITY.
  EXPECT_EQ(numeric::Float64ToInt64(start->Min), -1'000'000'000);
  EXPECT_EQ(start->Max, INFINITY);
}

TEST_F(QueryExpansionTest, BoxesSplitAtTheAntimeridian) {
  using Box = GeoBoundingBoxQuery::Box;
  const auto same = [](const Box& a, const Box& b) {
    return a.MinLon == b.MinLon && a.MinLat == b.MinLat && a.MaxLon == b.MaxLon && a.MaxLat == b.MaxLat;
  };
  // A left edge at 170 lying east of a right edge at -170 crosses the antimeridian, so the box
  // splits into a western and an eastern piece, each keeping latitudes -10 to 10.
  auto crossing = parseAs<GeoBoundingBoxQuery>(R"({"top_left":[170,10],"bottom_right":[-170,-10]})")->Boxes();
  ASSERT_EQ(crossing.size(), 2u);
  EXPECT_TRUE(same(crossing[0], Box{-180, -10, -170, 10}));
  EXPECT_TRUE(same(crossing[1], Box{170, -10, 180, 10}));

  auto plain = parseAs<GeoBoundingBoxQuery>(R"({"top_left":[-10,10],"bottom_right":[20,-5]})")->Boxes();
  ASSERT_EQ(plain.size(), 1u);
  // Without a crossing one box results, its latitudes running from the bottom right's -5 to the
  // top left's 10.
  EXPECT_TRUE(same(plain[0], Box{-10, -5, 20, 10}));
}

}  // namespace
}  // namespace nimbo::search
