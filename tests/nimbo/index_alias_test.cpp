// Aliases over real in-memory indexes: forwarding to one member, searching
// several at once with merged paging, sorting and facets, member failures
// in the status, and changing the member list.

#include "nimbo/index_alias.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <memory>
#include <string>
#include <vector>

#include "mapping/index_mapping_impl.h"
#include "nimbo/batch.h"
#include "nimbo/config.h"
#include "nimbo/index_impl.h"
#include "nimbo/multi_search.h"
#include "util/json_parse.h"
#include "util/json_writer.h"

namespace nimbo {
namespace {

// k uses the keyword analyzer, so "yes" and "no" are each one whole term. Both fields keep
// docvalues, which the sorting and facet tests rely on.
constexpr char kMapping[] =
    R"({"default_mapping":{"dynamic":false,"properties":{)"
    R"("k":{"fields":[{"type":"text","analyzer":"keyword","index":true,"docvalues":true}]},)"
    R"("n":{"fields":[{"type":"number","index":true,"docvalues":true}]}}}})";

// An in-memory index named `name` holding `matching` documents with k "yes"
// (n = base, base + 1, ...) and one with k "no".
std::shared_ptr<Index> makeIndex(const std::string& name, int matching, int base) {
  Config();
  auto mapping = mapping::ParseIndexMapping(kMapping, {});
  EXPECT_TRUE(mapping);
  auto index = IndexImpl::Create("", *mapping, "tessel", "karst", {});
  EXPECT_TRUE(index) << index.error().message();
  std::shared_ptr<Index> shared = std::move(*index);
  // The name set here is what hits report as their Index and what status errors are keyed by.
  shared->SetName(name);
  for (int i = 0; i < matching; ++i) {
    EXPECT_TRUE(shared->IndexDocument(fmt::format("{}-{}", name, i),
                                      *ParseJson(fmt::format(R"({{"k":"yes","n":{}}})", base + i))));
  }
  // Each index gets one extra "no" document with n = -1. It never matches the term query but
  // counts in DocCount and facets: first holds 8 documents, second holds 6, 14 in all.
  EXPECT_TRUE(shared->IndexDocument(name + "-no", *ParseJson(R"({"k":"no","n":-1})")));
  return shared;
}

SearchRequest request(const std::string& extra) {
  // The extra text is spliced before the closing brace, so it must be empty or start with a comma,
  // as every caller passes.
  auto json = ParseJson(R"({"query":{"term":"yes","field":"k"})" + extra + "}");
  EXPECT_TRUE(json);
  auto decoded = SearchRequest::FromJson(*json);
  EXPECT_TRUE(decoded) << decoded.error().message();
  return std::move(*decoded);
}

boost::json::value json(const SearchResult& result) {
  JsonWriter w;
  result.WriteJson(w);
  return boost::json::parse(w.str());
}

std::vector<std::string> ids(const SearchResult& result) {
  std::vector<std::string> out;
  for (const auto& hit : result.Hits) out.push_back(hit.ID);
  return out;
}

class IndexAliasTest : public ::testing::Test {
 protected:
  // 7 matches with n 0..6 and 5 with n 100..104.
  std::shared_ptr<Index> first_ = makeIndex("first", 7, 0);
  std::shared_ptr<Index> second_ = makeIndex("second", 5, 100);
  // The members are declared before alias_, so they are initialized first and the alias receives
  // live indexes. Reordering these fields would hand the alias null pointers.
  std::shared_ptr<IndexAlias> alias_ = NewIndexAlias("both", std::vector{first_, second_});

  void TearDown() override {
    (void)first_->Close();
    (void)second_->Close();
  }
};

TEST_F(IndexAliasTest, PagesAcrossMembersInMergedOrder) {
  // Descending n: second's five first, then first's seven.
  std::vector<std::string> all;
  // With sort "-n": second-4 (n 104) down to second-0 (n 100) come first, then first-6 down to
  // first-0.
  for (int i = 4; i >= 0; --i) all.push_back(fmt::format("second-{}", i));
  for (int i = 6; i >= 0; --i) all.push_back(fmt::format("first-{}", i));

  struct Case {
    int from;
    std::vector<std::string> hits;
  };
  // The default page size is 10. From 0 gives the first ten hits, from 10 the last two (first-1
  // and first-0), and from 12 or beyond nothing.
  const std::vector<Case> cases = {
      {0, std::vector<std::string>(all.begin(), all.begin() + 10)},
      {10, std::vector<std::string>(all.begin() + 10, all.end())},
      {12, {}},
      {40, {}},
  };
  for (const auto& c : cases) {
    SearchRequest req = request(fmt::format(R"(,"sort":["-n"],"from":{})", c.from));
    auto result = alias_->Search(req);
    ASSERT_TRUE(result) << result.error().message();
    EXPECT_EQ(ids(*result), c.hits) << c.from;
    EXPECT_EQ(result->Total, 12u);
    // The status counts members, not hits: two members, both answered.
    EXPECT_EQ(boost::json::serialize(json(*result).at("status")), R"({"total":2,"failed":0,"successful":2})");
    // The result points back at the caller's request, whose From and Size are left as given even
    // though the members are asked for a different page.
    EXPECT_EQ(result->Request, &req);
    EXPECT_EQ(req.From, c.from);
    EXPECT_EQ(req.Size, 10);
    ASSERT_FALSE(result->Hits.empty() && c.from < 12);
    // Hits name the member they came from.
    for (const auto& hit : result->Hits) EXPECT_EQ(hit.Index, hit.ID.substr(0, hit.ID.find('-')));
  }
  // A page of 0 returns no hits from an alias either.
  SearchRequest none = request(R"(,"size":0,"from":3)");
  // A size of 0 gives no hits whatever from is.
  EXPECT_TRUE(alias_->Search(none)->Hits.empty());
}

TEST_F(IndexAliasTest, SearchBeforeAcrossMembers) {
  // The three hits just before n = 101, in ascending order. Sort values
  // are the prefix-coded numbers the hits carry: take 101's from a search.
  SearchRequest req = request(R"(,"sort":["n"],"size":3,"search_before":["x"])");
  SearchRequest probe = request(R"(,"sort":["n"],"size":12)");
  auto all = alias_->Search(probe);
  ASSERT_TRUE(all);
  ASSERT_EQ(all->Hits.size(), 12u);
  // In ascending n, first-0 to first-6 fill positions 0 to 6, second-0 (n 100) is at 7, and
  // second-1 (n 101) is at 8.
  EXPECT_EQ(all->Hits[8].ID, "second-1");
  req.SearchBefore = all->Hits[8].Sort;
  auto result = alias_->Search(req);
  ASSERT_TRUE(result) << result.error().message();
  // The three hits before position 8 are positions 5, 6 and 7, returned in ascending order rather
  // than walking backwards.
  EXPECT_EQ(ids(*result), (std::vector<std::string>{"first-5", "first-6", "second-0"}));
  EXPECT_TRUE(req.SearchBefore);
  EXPECT_FALSE(req.SearchAfter);
  // The request echoed in the result keeps its original sort.
  EXPECT_EQ(json(*result).at("request").at("sort"), boost::json::parse(R"(["n"])"));
}

TEST_F(IndexAliasTest, FacetsMergeAndTrimToTheirSize) {
  // The facets expect all 14 documents, so the match_all query here, not the term query from the
  // helper, is the one in effect.
  SearchRequest req = request(
      R"(,"query":{"match_all":{}},"facets":{"k":{"field":"k","size":1},)"
      R"("n":{"field":"n","size":5,"numeric_ranges":[{"name":"low","max":50},{"name":"high","min":50}]}})");
  auto result = alias_->Search(req);
  ASSERT_TRUE(result) << result.error().message();
  // For k, "yes" has 12 and "no" has 2; size 1 keeps only "yes" and moves the 2 into other. For n,
  // low (max 50) counts first's 0 to 6 plus both -1 values, which is 9. High (min 50) counts
  // second's 100 to 104, which is 5.
  EXPECT_EQ(json(*result).at("facets"),
            boost::json::parse(R"({"k":{"field":"k","total":14,"missing":0,"other":2,"terms":[{"term":"yes","count":12}]},)"
                               R"("n":{"field":"n","total":14,"missing":0,"other":0,"numeric_ranges":[)"
                               R"({"name":"low","max":50,"count":9},{"name":"high","min":50,"count":5}]}})"));
}

TEST_F(IndexAliasTest, FailingMembersAreListedInTheStatus) {
  // A member closed before the search fails on its own. The alias still succeeds with the other
  // member's hits and records the error under the failed member's name.
  auto closed = makeIndex("closed", 3, 0);
  ASSERT_TRUE(closed->Close());
  auto alias = NewIndexAlias("partly", std::vector{first_, closed});
  SearchRequest req = request("");
  auto result = alias->Search(req);
  ASSERT_TRUE(result) << result.error().message();
  EXPECT_EQ(result->Total, 7u);
  EXPECT_EQ(result->Hits.size(), 7u);
  EXPECT_EQ(boost::json::serialize(json(*result).at("status")),
            R"({"total":2,"failed":1,"successful":1,"errors":{"closed":"index is closed"}})");

  // Every member failing still answers a result.
  auto alsoClosed = makeIndex("also closed", 1, 0);
  ASSERT_TRUE(alsoClosed->Close());
  auto dead = NewIndexAlias("dead", std::vector{closed, alsoClosed});
  auto none = dead->Search(req);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->Total, 0u);
  EXPECT_EQ(boost::json::serialize(json(*none).at("hits")), "[]");
  EXPECT_EQ(boost::json::serialize(json(*none).at("status")),
            R"({"total":2,"failed":2,"successful":0,"errors":{"also closed":"index is closed","closed":"index is closed"}})");
}

TEST_F(IndexAliasTest, OneMemberIsForwardedAndSeveralOrNoneAreRefused) {
  auto one = NewIndexAlias("one", std::vector{first_});
  SearchRequest req = request(R"(,"sort":["n"])");
  auto result = one->Search(req);
  ASSERT_TRUE(result);
  EXPECT_EQ(boost::json::serialize(json(*result).at("status")), R"({"total":1,"failed":0,"successful":1})");
  EXPECT_EQ(result->Hits.size(), 7u);
  EXPECT_NE(one->Mapping(), nullptr);
  EXPECT_NE(one->NewBatch(), nullptr);
  auto doc = one->Document("first-0");
  ASSERT_TRUE(doc);
  EXPECT_NE(*doc, nullptr);
  auto dict = one->FieldDict("k");
  ASSERT_TRUE(dict) << dict.error().message();
  (*dict)->SeekToFirst();
  ASSERT_TRUE((*dict)->Valid());
  // The first term of k's dictionary is "no", ahead of "yes".
  EXPECT_EQ((*dict)->entry().Term, "no");
  EXPECT_TRUE((*dict)->Close());

  // An alias with several members refuses single-index operations with this error. Mapping and
  // NewBatch return null, and StatsMap is empty.
  EXPECT_EQ(alias_->Document("first-0").error().message(),
            "cannot perform single index operation on multiple index alias");
  EXPECT_EQ(alias_->Mapping(), nullptr);
  EXPECT_EQ(alias_->NewBatch(), nullptr);
  EXPECT_TRUE(alias_->StatsMap().empty());
  // DocCount sums over the members: 8 + 6 = 14.
  EXPECT_EQ(*alias_->DocCount(), 14u);

  auto empty = NewIndexAlias("empty", {});
  EXPECT_EQ(empty->Search(req).error().message(), "cannot perform operation on empty alias");
  EXPECT_EQ(empty->Delete("x").error().message(), "cannot perform operation on empty alias");
  // An empty alias refuses searches and deletes, yet counts zero documents instead of failing.
  EXPECT_EQ(*empty->DocCount(), 0u);

  // Closing an alias leaves its members open.
  ASSERT_TRUE(alias_->Close());
  EXPECT_EQ(alias_->Search(req).error().message(), "index is closed");
  EXPECT_EQ(alias_->DocCount().error().message(), "index is closed");
  // first_ still counts its 8 documents, its 7 matches plus "no", after the alias is closed.
  EXPECT_EQ(*first_->DocCount(), 8u);
}

TEST_F(IndexAliasTest, WithoutSortHitsKeepEachMembersOrderInArrivalGroups) {
  // An empty sort list leaves the alias nothing to merge by, so the hits are grouped by member.
  SearchRequest req = request(R"(,"sort":[],"size":20)");
  auto result = alias_->Search(req);
  ASSERT_TRUE(result);
  ASSERT_EQ(result->Hits.size(), 12u);
  // Each member's hits stay together, as they arrived.
  const std::string firstIndex = result->Hits.front().Index;
  // Whichever member's hits come first, its hit count (7 for first, 5 for second) is where the
  // other member's group must begin.
  const size_t firstCount = firstIndex == "first" ? 7 : 5;
  for (size_t i = 0; i < result->Hits.size(); ++i) {
    EXPECT_EQ(result->Hits[i].Index == firstIndex, i < firstCount) << i;
  }
}

TEST(IndexAliasMembersTest, AddRemoveAndSwap) {
  auto a = makeIndex("a", 0, 0);
  auto b = makeIndex("b", 0, 0);
  auto c = makeIndex("c", 0, 0);
  using List = std::vector<std::shared_ptr<Index>>;
  auto members = [](const IndexAlias& alias) {
    std::string names;
    // Names are joined in visit order; with one-letter names the string shows both membership and
    // order.
    alias.VisitIndexes([&](const std::shared_ptr<Index>& index) { names += index->Name(); });
    return names;
  };
  struct Case {
    List start;
    List add;
    List remove;
    std::string after;
  };
  const std::vector<Case> cases = {
      {{a, b}, {c}, {}, "abc"},
      {{a, b, a}, {}, {a}, "ba"},   // only the first occurrence goes
      {{a, b}, {}, {c}, "ab"},      // not a member: nothing happens
      {{a}, {b}, {b}, "a"},         // added and removed: unchanged
      {{a, b}, {a}, {a}, "ba"},     // a member before: once, at the end
  };
  for (const auto& c : cases) {
    auto alias = NewIndexAlias("x", c.start);
    // Every row fits adds applied before removes, with a removal taking only the first occurrence.
    // Starting from {a,b}, adding a gives a,b,a, and removing a leaves b,a.
    alias->Swap(c.add, c.remove);
    EXPECT_EQ(members(*alias), c.after);
  }
  auto alias = NewIndexAlias("x", List{a});
  alias->Add(List{b, b});
  alias->Remove(List{a, b});
  // Under the same rule, a,b,b minus one a and one b leaves a single b.
  EXPECT_EQ(members(*alias), "b");
  for (auto& index : {a, b, c}) (void)index->Close();
}

TEST(CreateChildSearchRequestTest, AsksEveryMemberForTheWholePrefix) {
  SearchRequest req = request(R"(,"size":4,"from":6,"sort":["n"],"explain":true,"fields":["k"])");
  req.SetSortFunc([](std::span<search::DocumentMatch>, const auto&) {});
  // The child asks for from + size = 10 hits starting at 0. The alias can then merge every
  // member's prefix and cut the parent's page, positions 6 to 9.
  SearchRequest child = CreateChildSearchRequest(req);
  EXPECT_EQ(child.Size, 10);
  EXPECT_EQ(child.From, 0);
  EXPECT_TRUE(child.Explain);
  EXPECT_EQ(child.Fields, req.Fields);
  EXPECT_EQ(child.Query, req.Query);
  // Reversing the child's sort leaves the parent's sort as it was, as the JSON below shows, so the
  // child holds its own sort.
  child.Sort.Reverse();
  JsonWriter w;
  req.WriteJson(w);
  EXPECT_EQ(boost::json::parse(w.str()).at("sort"), boost::json::parse(R"(["n"])"));
  // The child sorts with the standard sort, not the parent's function.
  std::vector<search::DocumentMatch> hits(2);
  hits[0].Sort = {"b"};
  hits[1].Sort = {"a"};
  SearchRequest plain = CreateChildSearchRequest(req);
  // The standard sort orders ascending by sort value and puts "a" first. The parent's no-op sort
  // function would have left "b" first.
  plain.SortHits(hits);
  EXPECT_EQ(hits[0].Sort.front(), "a");

  // From + Size would be 4,000,000,000, which is beyond int. The child's Size is clamped to the
  // largest int instead of overflowing.
  req.Size = 2'000'000'000;
  req.From = 2'000'000'000;
  EXPECT_EQ(CreateChildSearchRequest(req).Size, std::numeric_limits<int>::max());
}

}  // namespace
}  // namespace nimbo
