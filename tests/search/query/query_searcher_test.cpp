// The searchers queries build over a small real index: which documents
// each query matches.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "mapping/index_mapping.h"
#include "query_test_support.h"
#include "search/query/conjunction_query.h"
#include "search/query/disjunction_query.h"
#include "search/query/match_query.h"
#include "search/query/term_query.h"
#include "search/searcher/disjunction_searcher.h"
#include "test_index.h"

namespace nimbo::search {
namespace {

using Set = std::set<std::string>;

// Runs queries end to end against one small index built for the whole suite, so every test sees
// the same six documents.
class QuerySearcherTest : public testing::QueryTest {
 protected:
  // Built once before the first test and kept in a static; only a has flag true and b flag false,
  // while d, e and f carry neither flag, n nor when, so field-specific queries never match them.
  static void SetUpTestSuite() {
    QueryTest::SetUpTestSuite();
    index_ = new testing::TestIndex();
    index_->Add("a", R"({"body":"quick brown fox","flag":true,"n":1,"when":"2020-01-01T00:00:00Z"})");
    index_->Add("b", R"({"body":"quick quick dog","flag":false,"n":5})");
    index_->Add("c", R"({"body":"lazy brown dog jumps","n":10,"when":"2021-06-01T00:00:00Z"})");
    index_->Add("d", R"({"body":"fox"})");
    index_->Add("e", R"({"body":"brown fox quick"})");
    // The stop word leaves a gap between the two terms.
    index_->Add("f", R"({"body":"quick the fox"})");
  }
  // Frees the shared index after the last test of the suite.
  static void TearDownTestSuite() {
    delete index_;
    index_ = nullptr;
  }

  // The documents `json` matches, or the error of reading it or of
  // building its searcher.
  static Result<Set> matches(std::string_view json, const SearcherOptions& options = {}) {
    // A parse error returns here unchanged, before any searcher is built.
    NIMBO_ASSIGN_OR_RETURN(auto query, testing::Parse(json));
    NIMBO_ASSIGN_OR_RETURN(auto searcher, query->Searcher(index_->Reader(), *mapping_, options));
    testing::SearchRun run(index_->Reader(), *searcher);
    // Every hit is drained into a set, so the order and repeats of an id do not affect the
    // comparison.
    const Set ids = testing::IDs(run.Drain());
    // The searcher is closed only after draining, and a close failure becomes the result even
    // though hits were read.
    NIMBO_RETURN_IF_ERROR(searcher->Close());
    return ids;
  }

  static testing::TestIndex* index_;
  // Inline static: one default mapping shared by every test of the suite, needing no definition
  // outside the class.
  static inline std::shared_ptr<mapping::IndexMapping> mapping_ = mapping::NewIndexMapping();
};

// Defined out of class because index_ is a plain, non-inline static member.
testing::TestIndex* QuerySearcherTest::index_ = nullptr;

// Documents without a flag field match neither bool value, and an id not in the index, such as zz,
// is simply absent from the result.
TEST_F(QuerySearcherTest, LeafQueriesMatch) {
  const struct {
    const char* query;
    Set ids;
  } cases[] = {
      {R"({"term":"quick","field":"body"})", {"a", "b", "e", "f"}},
      // No field: the default search field, which holds every text.
      {R"({"term":"dog"})", {"b", "c"}},
      // Terms are not analysed.
      {R"({"term":"Quick","field":"body"})", {}},
      {R"({"bool":true,"field":"flag"})", {"a"}},
      {R"({"bool":false,"field":"flag"})", {"b"}},
      {R"({"ids":["a","c","zz"]})", {"a", "c"}},
      {R"({"match_all":{}})", {"a", "b", "c", "d", "e", "f"}},
      {R"({"match_none":{}})", {}},
  };
  for (const auto& c : cases) {
    auto ids = matches(c.query);
    ASSERT_TRUE(ids) << c.query << ": " << ids.error().message();
    EXPECT_EQ(*ids, c.ids) << c.query;
  }
}

// Traced on the index: "Quick DOG" unions quick (a, b, e, f) and dog (b, c); with min 2, only c
// holds two of lazy, dog and fox; [[quick, lazy], [brown]] needs quick or lazy right before brown,
// which a and c have but e does not; must_not alone keeps every document without fox, b and c.
TEST_F(QuerySearcherTest, AnalysedAndCompoundQueriesMatch) {
  const struct {
    const char* query;
    Set ids;
  } cases[] = {
      {R"({"match":"Quick DOG","field":"body"})", {"a", "b", "c", "e", "f"}},
      {R"({"match":"quick dog","field":"body","operator":"and"})", {"b"}},
      // Only stop words: nothing to match.
      {R"({"match":"the of","field":"body"})", {}},
      // The stop word's position is a gap that any term fills.
      {R"({"match_phrase":"quick an fox","field":"body"})", {"a", "f"}},
      {R"({"match_phrase":"brown fox","field":"body"})", {"a", "e"}},
      {R"({"match_phrase":"the","field":"body"})", {}},
      {R"({"terms":["brown","fox"],"field":"body"})", {"a", "e"}},
      // A phrase's field has no default.
      {R"({"terms":["brown","fox"]})", {}},
      {R"({"terms":[["quick","lazy"],["brown"]],"field":"body"})", {"a", "c"}},
      {R"({"conjuncts":[{"term":"quick","field":"body"},{"term":"fox","field":"body"}]})", {"a", "e", "f"}},
      // A conjunct that matches nothing is kept outside query strings.
      {R"({"conjuncts":[{"term":"quick","field":"body"},{"match":"the","field":"body"}]})", {}},
      {R"({"disjuncts":[{"term":"lazy","field":"body"},{"term":"dog","field":"body"},)"
       R"({"term":"fox","field":"body"}],"min":2})",
       {"c"}},
      {R"({"must_not":{"disjuncts":[{"term":"fox","field":"body"}]}})", {"b", "c"}},
      {R"({"must":{"conjuncts":[{"term":"quick","field":"body"}]},)"
       R"("must_not":{"disjuncts":[{"term":"dog","field":"body"}]}})",
       {"a", "e", "f"}},
      {R"({"should":{"disjuncts":[{"term":"lazy","field":"body"},{"term":"dog","field":"body"}]}})", {"b", "c"}},
      {R"({"must":{"conjuncts":[{"term":"brown","field":"body"}]},)"
       R"("should":{"disjuncts":[{"term":"dog","field":"body"}],"min":1}})",
       {"c"}},
      // An empty must matches nothing and so counts as absent.
      {R"({"must":{"conjuncts":[]},"must_not":{"disjuncts":[{"term":"fox","field":"body"}]}})", {"b", "c"}},
      {R"({"must_not":{"disjuncts":[]}})", {}},
  };
  for (const auto& c : cases) {
    auto ids = matches(c.query);
    ASSERT_TRUE(ids) << c.query << ": " << ids.error().message();
    EXPECT_EQ(*ids, c.ids) << c.query;
  }
}

// In query-string mode a clause that matches nothing, here the stop-word match, is dropped from
// the group: the conjunction then reduces to quick alone, and the disjunction keeps min 2 with one
// clause left, so it matches nothing.
TEST_F(QuerySearcherTest, QueryStringGroupsDropClausesThatMatchNothing) {
  const auto group = [](auto makeGroup) {
    // The clauses are built by hand because each group constructor takes them by move; makeGroup
    // picks the group type.
    std::vector<std::unique_ptr<Query>> clauses;
    auto term = std::make_unique<TermQuery>("quick");
    term->SetField("body");
    clauses.push_back(std::move(term));
    clauses.push_back(std::make_unique<MatchQuery>("the"));
    auto query = makeGroup(std::move(clauses));
    query->SetQueryStringMode(true);
    auto searcher = query->Searcher(index_->Reader(), *mapping_, {});
    EXPECT_TRUE(searcher) << searcher.error().message();
    testing::SearchRun run(index_->Reader(), **searcher);
    return testing::IDs(run.Drain());
  };
  EXPECT_EQ(group([](auto clauses) { return std::make_unique<ConjunctionQuery>(std::move(clauses)); }),
            (Set{"a", "b", "e", "f"}));
  EXPECT_EQ(group([](auto clauses) { return std::make_unique<DisjunctionQuery>(std::move(clauses), 2); }),
            (Set{}));
}

TEST_F(QuerySearcherTest, DisjunctionsKeepTheClauseLimit) {
  // The clause limit is global state, so its value is saved here and restored below.
  const size_t before = DisjunctionMaxClauseCount();
  SetDisjunctionMaxClauseCount(2);
  // Three analysed tokens make three clauses, one over the limit of 2.
  auto ids = matches(R"({"match":"quick brown fox","field":"body"})");
  auto explicitDisjunction = matches(R"({"disjuncts":[{"term":"a"},{"term":"b"},{"term":"c"}]})");
  // Restored before any ASSERT, since a failed ASSERT returns early and would leave the limit at 2
  // for later tests.
  SetDisjunctionMaxClauseCount(before);
  ASSERT_FALSE(ids);
  EXPECT_EQ(ids.error().message(), "TooManyClauses over field: `` [3 > maxClauseCount, which is set to 2]");
  ASSERT_FALSE(explicitDisjunction);
  // The explicit disjunction fails with the same message, empty field name included.
  EXPECT_EQ(explicitDisjunction.error().message(), ids.error().message());
}

// Groups of one child are searched as the child alone unless explanations
// are asked for; the scores must not tell the two apart.
TEST_F(QuerySearcherTest, GroupsOfOneScoreAsTheirChild) {
  // Maps each hit's id to its score, returning an empty map when parsing or building fails so the
  // non-empty check below also catches those failures.
  const auto scores = [](std::string_view json, bool explain) {
    std::map<std::string, double> byId;
    auto query = testing::Parse(json);
    EXPECT_TRUE(query) << json;
    if (!query) return byId;
    SearcherOptions options;
    options.Explain = explain;
    auto searcher = (*query)->Searcher(index_->Reader(), *mapping_, options);
    EXPECT_TRUE(searcher) << json;
    if (!searcher) return byId;
    testing::SearchRun run(index_->Reader(), **searcher);
    for (const auto& hit : run.Drain()) byId[hit.id] = hit.score;
    return byId;
  };
  for (const char* json : {
           R"({"disjuncts":[{"match":"quick","field":"body"},{"match":"dog","field":"body","boost":2}]})",
           R"({"conjuncts":[{"match":"brown","field":"body"},{"disjuncts":[{"term":"fox","field":"body"}],"min":1}]})",
           R"({"must":{"conjuncts":[{"match":"quick","field":"body"}]},"should":{"disjuncts":[{"match":"fox","field":"body"}]}})",
           R"({"query":"+quick fox dog^3"})",
           R"({"query":"body:fox"})",
           R"({"should":{"disjuncts":[{"match":"fox","field":"body"}]}})",
       }) {
    // The non-empty check keeps the comparison from passing vacuously; the explained run must then
    // give exactly equal scores for every document.
    const auto plain = scores(json, false);
    EXPECT_FALSE(plain.empty()) << json;
    EXPECT_EQ(plain, scores(json, true)) << json;
  }
  // A query string of one word scores as the term it searches.
  EXPECT_EQ(scores(R"({"query":"body:fox"})", false), scores(R"({"term":"fox","field":"body"})", false));
  // A group of one that needs two matches matches nothing, alone or nested.
  EXPECT_EQ(scores(R"({"disjuncts":[{"disjuncts":[{"term":"fox","field":"body"}],"min":2}]})", false).size(), 0u);
}

// Unscored, a disjunction of terms may be searched as one combined term
// searcher; as a boolean query's should clause it must keep its min.
TEST_F(QuerySearcherTest, UnscoredShouldClauseKeepsItsMin) {
  SearcherOptions unscored;
  unscored.Score = "none";
  for (const char* should : {R"([{"term":"lazy","field":"body"},{"term":"dog","field":"body"}])",
                             R"([{"match":"lazy","field":"body"},{"match":"dog","field":"body"}])"}) {
    // match_all in must makes every document a candidate, so only the should clause with min 1
    // narrows the result to b (dog) and c (lazy, dog).
    const std::string json =
        std::string(R"({"must":{"conjuncts":[{"match_all":{}}]},"should":{"disjuncts":)") + should + R"(,"min":1}})";
    // Each should form runs both with default scoring and with Score "none", and both must give
    // the same two ids.
    for (const auto& options : {SearcherOptions{}, unscored}) {
      auto ids = matches(json, options);
      ASSERT_TRUE(ids) << json << ": " << ids.error().message();
      EXPECT_EQ(*ids, (Set{"b", "c"})) << json << " score=" << options.Score;
    }
  }
}

TEST_F(QuerySearcherTest, MaximallyNestedQueryBuildsAndRuns) {
  // Each level adds an object and an array, two levels of JSON depth, and the innermost term
  // object adds one more, so 2 * levels + 1 never exceeds kMaxJsonDepth.
  const int levels = (kMaxJsonDepth - 1) / 2;
  std::string json;
  for (int i = 0; i < levels; ++i) json += R"({"conjuncts":[)";
  json += R"({"term":"lazy","field":"body"})";
  for (int i = 0; i < levels; ++i) json += "]}";
  auto ids = matches(json);
  ASSERT_TRUE(ids) << ids.error().message();
  // Only c holds lazy, and no level of single-clause conjunctions narrows or widens that.
  EXPECT_EQ(*ids, Set{"c"});
}

TEST_F(QuerySearcherTest, BoostAndOptionsReachTheSearchers) {
  const auto weight = [](std::string_view json) {
    auto query = testing::Parse(json);
    EXPECT_TRUE(query);
    auto searcher = (*query)->Searcher(index_->Reader(), *mapping_, {});
    EXPECT_TRUE(searcher) << searcher.error().message();
    return (*searcher)->Weight();
  };
  // The weight grows with the square of the boost: boost 3 gives 9 times the unboosted weight, and
  // boost 2 on a bool query gives 4 times.
  EXPECT_DOUBLE_EQ(weight(R"({"term":"fox","field":"body","boost":3})"),
                   9 * weight(R"({"term":"fox","field":"body"})"));
  EXPECT_DOUBLE_EQ(weight(R"({"bool":true,"field":"flag","boost":2})"), 4 * weight(R"({"bool":true,"field":"flag"})"));

  auto query = testing::Parse(R"({"ids":["d"],"boost":2})");
  ASSERT_TRUE(query);
  // With Explain on, the boosted ids query still attaches an explanation to its one hit, d.
  auto searcher = (*query)->Searcher(index_->Reader(), *mapping_, {.Explain = true, .Score = {}});
  ASSERT_TRUE(searcher);
  testing::SearchRun run(index_->Reader(), **searcher);
  const auto hits = run.Drain();
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_TRUE(hits[0].expl.has_value());
}

// Traced on the index: fix with fuzziness 1 reaches fox, but prefix_length 2 requires the fixed
// prefix fi, which no term has; the term range fox..lazy holds fox, jumps and lazy, and an
// exclusive min leaves only c; a numeric min 1 with a max of 10 keeps n 1 and 5 but not 10; in
// lazy 5, the 5 also matches b's n.
TEST_F(QuerySearcherTest, MultiTermQueriesMatch) {
  const struct {
    const char* query;
    Set ids;
  } cases[] = {
      {R"({"prefix":"qu","field":"body"})", {"a", "b", "e", "f"}},
      {R"({"prefix":"br"})", {"a", "c", "e"}},
      {R"({"term":"quikc","fuzziness":2,"field":"body"})", {"a", "b", "e", "f"}},
      {R"({"term":"fix","fuzziness":1,"prefix_length":1,"field":"body"})", {"a", "d", "e", "f"}},
      {R"({"term":"fix","fuzziness":1,"prefix_length":2,"field":"body"})", {}},
      // One leading caret is dropped; the pattern must match whole terms.
      {R"({"regexp":"^d.g","field":"body"})", {"b", "c"}},
      {R"({"regexp":"o","field":"body"})", {}},
      {R"({"wildcard":"j*s","field":"body"})", {"c"}},
      {R"({"wildcard":"f?x","field":"body"})", {"a", "d", "e", "f"}},
      {R"({"min":"fox","max":"lazy","field":"body"})", {"a", "d", "e", "f", "c"}},
      {R"({"min":"fox","max":"lazy","inclusive_min":false,"field":"body"})", {"c"}},
      {R"({"min":5,"field":"n"})", {"b", "c"}},
      {R"({"min":1,"max":10,"field":"n"})", {"a", "b"}},
      {R"({"min":1,"max":10,"inclusive_min":false,"inclusive_max":true,"field":"n"})", {"b", "c"}},
      {R"({"start":"2020-06-01T00:00:00Z","field":"when"})", {"c"}},
      {R"({"end":"2021-01-01T00:00:00Z","field":"when"})", {"a"}},
      // The query-string forms of the same kinds.
      {R"({"query":"body:quikc~2"})", {"a", "b", "e", "f"}},
      {R"({"query":"body:qu*"})", {"a", "b", "e", "f"}},
      {R"({"query":"body:/d.g/"})", {"b", "c"}},
      {R"({"query":"n:>=5"})", {"b", "c"}},
      {R"({"query":"n:<5"})", {"a"}},
      {R"({"query":"when:>\"2020-06-01T00:00:00Z\""})", {"c"}},
      // A number in a query string is also matched as a number.
      {R"({"query":"lazy 5"})", {"b", "c"}},
      // Matching with a fuzziness hands each term to a fuzzy query.
      {R"({"match":"quikc","fuzziness":2,"field":"body"})", {"a", "b", "e", "f"}},
  };
  // Each case runs alone; the first build error stops the test, reporting its query and message.
  for (const auto& c : cases) {
    auto ids = matches(c.query);
    ASSERT_TRUE(ids) << c.query << ": " << ids.error().message();
    EXPECT_EQ(*ids, c.ids) << c.query;
  }
}

}  // namespace
}  // namespace nimbo::search
