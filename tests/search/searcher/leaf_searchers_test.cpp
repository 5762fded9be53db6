// Term, match-all, match-none and document-ID searchers over a real index:
// which documents they yield, with scores and explanations worked out here
// from the TF-IDF formulas.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <memory>

#include "search/searcher/doc_id_searcher.h"
#include "search/searcher/match_all_searcher.h"
#include "search/searcher/match_none_searcher.h"
#include "search/searcher/term_searcher.h"
#include "test_index.h"

namespace nimbo::search {
namespace {

using testing::ByID;
using testing::FieldWeight;
using testing::Idf;
using testing::IDs;
using testing::SearchRun;
using Set = std::set<std::string>;

// Fixture sharing one small index across the suite, built once in SetUpTestSuite. Tests only read
// it, so their order does not matter.
class LeafSearchersTest : public ::testing::Test {
 protected:
  // Each document holds between one and four "body" tokens. Document frequencies follow from the
  // texts: "quick" is in a, b and e, "fox" in a, d and e, "brown" in a, c and e, and "zebra" in
  // none. These are the counts behind every Idf(5, 3) below.
  static void SetUpTestSuite() {
    index_ = new testing::TestIndex();
    index_->Add("a", R"({"body":"quick brown fox"})");
    index_->Add("b", R"({"body":"quick quick dog"})");
    index_->Add("c", R"({"body":"lazy brown dog jumps"})");
    index_->Add("d", R"({"body":"fox"})");
    index_->Add("e", R"({"body":"brown fox quick"})");
  }
  // Frees the shared index after the last test of the suite and nulls the pointer.
  static void TearDownTestSuite() {
    delete index_;
    index_ = nullptr;
  }

  static index::IndexReader& reader() { return index_->Reader(); }
  // Builds a term searcher over the "body" field. Boost defaults to 1 and options to none, so no
  // explanation and no term vectors.
  static std::unique_ptr<Searcher> term(std::string_view t, double boost = 1, const SearcherOptions& options = {}) {
    return testing::Built(NewTermSearcher(reader(), t, "body", boost, options));
  }

  static testing::TestIndex* index_;
};

testing::TestIndex* LeafSearchersTest::index_ = nullptr;

// With boost 1 and no query norm set, the searcher's weight is the squared idf. Each hit's score
// is then just the field weight.
TEST_F(LeafSearchersTest, TermScoresAreTfTimesNormTimesIdf) {
  auto searcher = term("quick");
  EXPECT_EQ(searcher->Count(), 3u);
  const double idf = Idf(5, 3);
  EXPECT_DOUBLE_EQ(searcher->Weight(), idf * idf);
  SearchRun run(reader(), *searcher);
  auto hits = ByID(run.Drain());
  ASSERT_EQ(hits.size(), 3u);
  // a has "quick" once in 3 tokens, so tf 1 and length 3. b has it twice in 3 tokens, so it scores
  // higher with FieldWeight(2, 3, idf).
  EXPECT_DOUBLE_EQ(hits["a"].score, FieldWeight(1, 3, idf));
  EXPECT_DOUBLE_EQ(hits["b"].score, FieldWeight(2, 3, idf));
  EXPECT_DOUBLE_EQ(hits["e"].score, FieldWeight(1, 3, idf));
  // Explanations are only built when the Explain option is set.
  EXPECT_FALSE(hits["a"].expl.has_value());
  EXPECT_TRUE(searcher->Close());
}

// Without SetQueryNorm a boost changes the weight but not the hit scores. Once a norm is set, the
// boost, idf and norm all multiply into the score.
TEST_F(LeafSearchersTest, BoostActsOnlyThroughAQueryNorm) {
  const double foxIdf = Idf(5, 3);  // a, d, e
  auto plain = term("fox");
  auto boosted = term("fox", 5);
  // The weight squares boost times idf: (5 * idf)^2 = 25 * idf^2.
  EXPECT_DOUBLE_EQ(boosted->Weight(), 25 * foxIdf * foxIdf);
  auto plainHits = ByID(SearchRun(reader(), *plain).Drain());
  auto boostedHits = ByID(SearchRun(reader(), *boosted).Drain());
  EXPECT_DOUBLE_EQ(boostedHits["d"].score, plainHits["d"].score);

  auto normed = term("fox", 5);
  normed->SetQueryNorm(0.25);
  auto normedHits = ByID(SearchRun(reader(), *normed).Drain());
  // d's body is the single token "fox", so its field weight uses tf 1 and length 1. That is scaled
  // by a query weight of boost 5 * idf * norm 0.25.
  EXPECT_DOUBLE_EQ(normedHits["d"].score, 5 * foxIdf * 0.25 * FieldWeight(1, 1, foxIdf));
}

TEST_F(LeafSearchersTest, ExplanationsNameEveryFactor) {
  const double idf = Idf(5, 3);
  auto searcher = term("quick", 2, {.Explain = true, .Score = {}});
  searcher->SetQueryNorm(0.5);
  auto hits = ByID(SearchRun(reader(), *searcher).Drain());
  const auto& b = hits["b"];
  ASSERT_TRUE(b.expl.has_value());
  const std::string& id = b.internalID;
  const Explanation idfExpl{idf, "idf(docFreq=3, maxDocs=5)", {}};
  const double fieldWeight = FieldWeight(2, 3, idf);
  // 2 * idf * 0.5 equals idf, so b's score works out to idf times its field weight.
  const double queryWeight = 2 * idf * 0.5;
  // The expected tree is a product of queryWeight and fieldWeight. queryWeight is boost, idf and
  // queryNorm. fieldWeight is tf, which for termFreq 2 is sqrt(2), then fieldNorm for 3 tokens,
  // then idf. The idf leaf appears under both.
  const Explanation expected{
      queryWeight * fieldWeight,
      fmt::format("weight(body:quick^2.000000 in {}), product of:", id),
      {{queryWeight,
        "queryWeight(body:quick^2.000000), product of:",
        {{2, "boost", {}}, idfExpl, {0.5, "queryNorm", {}}}},
       {fieldWeight,
        fmt::format("fieldWeight(body:quick in {}), product of:", id),
        {{std::sqrt(2.0), "tf(termFreq(body:quick)=2", {}},
         {testing::Norm(3), fmt::format("fieldNorm(field=body, doc={})", id), {}},
         idfExpl}}}};
  EXPECT_EQ(b.expl->String(), expected.String());
  EXPECT_DOUBLE_EQ(b.score, expected.Value);
  testing::ExpectExplanationAddsUp(*b.expl);
}

TEST_F(LeafSearchersTest, ScoreModeNoneLeavesZeroButStillExplains) {
  auto searcher = term("quick", 1, {.Explain = true, .Score = "none"});
  auto hits = ByID(SearchRun(reader(), *searcher).Drain());
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits["b"].score, 0);
  ASSERT_TRUE(hits["b"].expl.has_value());
  // With scoring off, the explanation's top node is the field weight alone, with no queryWeight
  // factor above it.
  EXPECT_EQ(hits["b"].expl->Message, fmt::format("fieldWeight(body:quick in {}), product of:", hits["b"].internalID));
}

TEST_F(LeafSearchersTest, TermVectorsBecomeLocations) {
  auto searcher = term("brown", 1, {.IncludeTermVectors = true, .Score = {}});
  auto hits = ByID(SearchRun(reader(), *searcher).Drain());
  ASSERT_EQ(hits.size(), 3u);
  const Locations& c = hits["c"].locations["body"]["brown"];
  ASSERT_EQ(c.size(), 1u);
  // In c, "lazy brown dog jumps", brown is the second token. It spans bytes 5 to 10, since "lazy "
  // takes bytes 0 to 4.
  EXPECT_EQ(c[0], (Location{.Pos = 2, .Start = 5, .End = 10, .ArrayPositions = {}}));
  // Without term vectors nothing is gathered.
  auto plain = ByID(SearchRun(reader(), *term("brown")).Drain());
  EXPECT_TRUE(plain["c"].locations.empty());
}

TEST_F(LeafSearchersTest, AdvanceSkipsToTheFirstPostingAtOrAfterTheID) {
  auto all = SearchRun(reader(), *term("quick")).Drain();
  ASSERT_EQ(all.size(), 3u);
  auto searcher = term("quick");
  SearchRun run(reader(), *searcher);
  // An ID between two postings lands on the later one.
  auto hit = run.Advance(testing::Successor(all[0].internalID));
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->id, all[1].id);
  // Advancing to exactly a posting's ID returns that posting.
  hit = run.Advance(all[2].internalID);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->id, all[2].id);
  // Past the last posting both Next and Advance report nothing.
  EXPECT_FALSE(run.Next().has_value());
  EXPECT_FALSE(run.Advance(testing::Successor(all[2].internalID)).has_value());
}

TEST_F(LeafSearchersTest, AbsentTermMatchesNothing) {
  auto searcher = term("zebra");
  // The count comes from the term's document frequency, which is zero for a term not in the
  // dictionary.
  EXPECT_EQ(searcher->Count(), 0u);
  EXPECT_TRUE(SearchRun(reader(), *searcher).Drain().empty());
}

TEST_F(LeafSearchersTest, MatchAllGivesEveryDocumentTheConstantScore) {
  auto searcher = NewMatchAllSearcher(reader(), 3, {.Explain = true, .Score = {}});
  ASSERT_TRUE(searcher);
  EXPECT_EQ((*searcher)->Count(), 5u);
  // The weight is boost squared: 3^2 = 9. With no query norm set, every hit keeps the constant
  // score 1.
  EXPECT_DOUBLE_EQ((*searcher)->Weight(), 9);
  auto hits = SearchRun(reader(), **searcher).Drain();
  EXPECT_EQ(IDs(hits), (Set{"a", "b", "c", "d", "e"}));
  for (const auto& hit : hits) {
    EXPECT_EQ(hit.score, 1);
    EXPECT_EQ(hit.expl->String(), (Explanation{1, "ConstantScore()", {}}).String());
  }

  auto normed = NewMatchAllSearcher(reader(), 3, {.Explain = true, .Score = {}});
  (*normed)->SetQueryNorm(0.5);
  hits = SearchRun(reader(), **normed).Drain();
  ASSERT_EQ(hits.size(), 5u);
  // With norm 0.5 the score is boost 3 * 0.5 * constant 1 = 1.5. The explanation gains a weight
  // node above the bare ConstantScore leaf.
  EXPECT_DOUBLE_EQ(hits[0].score, 1.5);
  const Explanation queryWeight{
      1.5, "ConstantScore()^3.000000, product of:", {{3, "boost", {}}, {0.5, "queryNorm", {}}}};
  const Explanation expected{1.5, "weight(^3.000000), product of:", {queryWeight, {1, "ConstantScore()", {}}}};
  EXPECT_EQ(hits[0].expl->String(), expected.String());
}

TEST_F(LeafSearchersTest, DocIDSearcherCountsTheIDsAskedFor) {
  auto searcher = NewDocIDSearcher(reader(), {"e", "nope", "b"}, 1, {});
  ASSERT_TRUE(searcher);
  // Count reports all three requested IDs, including "nope" which is not in the index. Only b and
  // e are actually yielded.
  EXPECT_EQ((*searcher)->Count(), 3u);
  EXPECT_EQ(IDs(SearchRun(reader(), **searcher).Drain()), (Set{"b", "e"}));
}

TEST_F(LeafSearchersTest, MatchNoneHoldsNothingAndWeighsNothing) {
  auto searcher = NewMatchNoneSearcher(reader());
  // The factory returns the concrete match-none type, checked here through dynamic_cast.
  EXPECT_NE(dynamic_cast<MatchNoneSearcher*>(searcher.get()), nullptr);
  EXPECT_EQ(searcher->DocumentMatchPoolSize(), 0);
  EXPECT_EQ(searcher->Weight(), 0);
  EXPECT_EQ(searcher->Count(), 0u);
  EXPECT_TRUE(SearchRun(reader(), *searcher).Drain().empty());
  EXPECT_TRUE(searcher->Close());
}

}  // namespace
}  // namespace nimbo::search
