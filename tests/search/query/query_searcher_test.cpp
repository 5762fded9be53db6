// The searchers queries build over a small real index: which documents
// each query matches.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "mapping/index_mapping.h"
#include "query_test_support.h"
#include "test_index.h"

namespace nimbo::search {
namespace {

using Set = std::set<std::string>;

class QuerySearcherTest : public testing::QueryTest {
 protected:
  static void SetUpTestSuite() {
    QueryTest::SetUpTestSuite();
    index_ = new testing::TestIndex();
    index_->Add("a", R"({"body":"quick brown fox","flag":true})");
    index_->Add("b", R"({"body":"quick quick dog","flag":false})");
    index_->Add("c", R"({"body":"lazy brown dog jumps"})");
    index_->Add("d", R"({"body":"fox"})");
    index_->Add("e", R"({"body":"brown fox quick"})");
    // The stop word leaves a gap between the two terms.
    index_->Add("f", R"({"body":"quick the fox"})");
  }
  static void TearDownTestSuite() {
    delete index_;
    index_ = nullptr;
  }

  // The documents `json` matches, or the error of reading it or of
  // building its searcher.
  static Result<Set> matches(std::string_view json, const SearcherOptions& options = {}) {
    NIMBO_ASSIGN_OR_RETURN(auto query, testing::Parse(json));
    NIMBO_ASSIGN_OR_RETURN(auto searcher, query->Searcher(index_->Reader(), *mapping_, options));
    testing::SearchRun run(index_->Reader(), *searcher);
    const Set ids = testing::IDs(run.Drain());
    NIMBO_RETURN_IF_ERROR(searcher->Close());
    return ids;
  }

  static testing::TestIndex* index_;
  static inline std::shared_ptr<mapping::IndexMapping> mapping_ = mapping::NewIndexMapping();
};

testing::TestIndex* QuerySearcherTest::index_ = nullptr;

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

TEST_F(QuerySearcherTest, BoostAndOptionsReachTheSearchers) {
  const auto weight = [](std::string_view json) {
    auto query = testing::Parse(json);
    EXPECT_TRUE(query);
    auto searcher = (*query)->Searcher(index_->Reader(), *mapping_, {});
    EXPECT_TRUE(searcher) << searcher.error().message();
    return (*searcher)->Weight();
  };
  EXPECT_DOUBLE_EQ(weight(R"({"term":"fox","field":"body","boost":3})"),
                   9 * weight(R"({"term":"fox","field":"body"})"));
  EXPECT_DOUBLE_EQ(weight(R"({"bool":true,"field":"flag","boost":2})"), 4 * weight(R"({"bool":true,"field":"flag"})"));

  auto query = testing::Parse(R"({"ids":["d"],"boost":2})");
  ASSERT_TRUE(query);
  auto searcher = (*query)->Searcher(index_->Reader(), *mapping_, {.Explain = true, .Score = {}});
  ASSERT_TRUE(searcher);
  testing::SearchRun run(index_->Reader(), **searcher);
  const auto hits = run.Drain();
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_TRUE(hits[0].expl.has_value());
}

TEST_F(QuerySearcherTest, TypesWithoutSearchersSaySo) {
  const struct {
    const char* query;
    const char* message;
  } cases[] = {
      {R"({"prefix":"qu"})", "prefix queries are not supported by this server yet"},
      {R"({"term":"quikc","fuzziness":1})", "fuzzy queries are not supported by this server yet"},
      {R"({"regexp":"qu.*"})", "regexp queries are not supported by this server yet"},
      {R"({"wildcard":"qu*"})", "wildcard queries are not supported by this server yet"},
      {R"({"min":1})", "numeric range queries are not supported by this server yet"},
      {R"({"min":"a"})", "term range queries are not supported by this server yet"},
      {R"({"start":"2020-01-01"})", "date range queries are not supported by this server yet"},
      {R"({"top_left":[0,1],"bottom_right":[1,0]})", "geo bounding box queries are not supported by this server yet"},
      {R"({"location":[0,1],"distance":"1km"})", "geo distance queries are not supported by this server yet"},
      {R"({"polygon_points":[[0,1]]})", "geo polygon queries are not supported by this server yet"},
      {R"({"query":"quick"})", "query string queries are not supported by this server yet"},
  };
  for (const auto& c : cases) {
    auto ids = matches(c.query);
    ASSERT_FALSE(ids) << c.query;
    EXPECT_EQ(ids.error().message(), c.message);
  }
}

}  // namespace
}  // namespace nimbo::search
