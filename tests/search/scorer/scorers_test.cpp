// The scorers on hand-made postings and hits: formulas, explanation texts
// and the handling of occurrences, checked against arithmetic done here.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "index/term_field_doc.h"
#include "search/document_match_pool.h"
#include "search/scorer/conjunction_query_scorer.h"
#include "search/scorer/constant_scorer.h"
#include "search/scorer/disjunction_query_scorer.h"
#include "search/scorer/term_query_scorer.h"

namespace nimbo::search {
namespace {

// posting builds a hand-made TermFieldDoc with a fixed two-byte ID; hit builds a pooled match with
// a score, an explanation and one location in field "f". The scorers draw their hits through ctx_,
// which holds only the pool.
class ScorersTest : public ::testing::Test {
 protected:
  index::TermFieldDoc posting(uint64_t freq, double norm) {
    index::TermFieldDoc tfd;
    // A fixed ID lets the tests check it in IndexInternalID and inside the explanation texts.
    tfd.ID = "\x01\x02";
    tfd.Freq = freq;
    tfd.Norm = norm;
    return tfd;
  }
  DocumentMatch* hit(double score, std::string message, std::string_view term) {
    DocumentMatch* h = pool_.Get();
    h->Score = score;
    h->Expl = std::make_unique<Explanation>(Explanation{score, std::move(message), {}});
    auto& entry = h->FieldTermLocations.Add();
    entry.Field = "f";
    entry.Term = std::string(term);
    entry.Location = {.Pos = 1, .Start = 0, .End = 1, .ArrayPositions = {}};
    return h;
  }

  DocumentMatchPool pool_{4, 0};
  SearchContext ctx_{&pool_, nullptr, nullptr};
};

TEST_F(ScorersTest, IdfOfATermInNineOfNinetyNineDocuments) {
  TermQueryScorer scorer("t", "f", 1, 99, 9, {.Explain = true, .Score = {}});
  // Nine of ninety-nine documents hold the term: idf = 1 + ln(99 / (9 + 1)) = 1 + ln 9.9 ≈ 3.29.
  EXPECT_DOUBLE_EQ(scorer.Idf(), 1 + std::log(99.0 / 10.0));
  DocumentMatch* h = scorer.Score(ctx_, posting(1, 1));
  ASSERT_NE(h->Expl, nullptr);
  EXPECT_EQ(h->Expl->Children[2].Message, "idf(docFreq=9, maxDocs=99)");
}

TEST_F(ScorersTest, FrequenciesOnBothSidesOfTheSqrtTableScoreExactly) {
  TermQueryScorer scorer("t", "f", 1, 10, 1, {});
  const double idf = 1 + std::log(10.0 / 2.0);
  for (uint64_t freq : {0, 1, 63, 64, 1000}) {
    DocumentMatch* h = scorer.Score(ctx_, posting(freq, 0.5));
    // score = √freq × norm × idf, with idf = 1 + ln(10/2) ≈ 2.61. For freq 64 that is 8 × 0.5 ×
    // 2.61 ≈ 10.44, and freq 0 scores 0.
    EXPECT_DOUBLE_EQ(h->Score, std::sqrt(static_cast<double>(freq)) * 0.5 * idf) << freq;
    EXPECT_EQ(h->IndexInternalID, "\x01\x02");
    // The hit goes back to the pool on each round.
    pool_.Put(h);
  }
}

TEST_F(ScorersTest, TermExplanationTextsAsClientsSeeThem) {
  TermQueryScorer scorer("t", "f", 1, 10, 1, {.Explain = true, .Score = {}});
  DocumentMatch* h = scorer.Score(ctx_, posting(4, 0.5));
  ASSERT_NE(h->Expl, nullptr);
  EXPECT_EQ(h->Expl->Message, "fieldWeight(f:t in \x01\x02), product of:");
  ASSERT_EQ(h->Expl->Children.size(), 3u);
  // One closing parenthesis short, as clients have always read it.
  EXPECT_EQ(h->Expl->Children[0].Message, "tf(termFreq(f:t)=4");
  // tf is √4 = 2.
  EXPECT_EQ(h->Expl->Children[0].Value, 2);
  EXPECT_EQ(h->Expl->Children[1].Message, "fieldNorm(field=f, doc=\x01\x02)");
}

TEST_F(ScorersTest, OccurrencesReuseSlotsWithoutKeepingOldArrayPositions) {
  TermQueryScorer scorer("t", "f", 1, 10, 1, {});
  index::TermFieldDoc tfd = posting(2, 1);
  tfd.Vectors = {{.Field = "f", .ArrayPositions = {3, 1}, .Pos = 2, .Start = 4, .End = 5},
                 {.Field = "g", .ArrayPositions = {}, .Pos = 7, .Start = 9, .End = 12}};
  DocumentMatch* h = scorer.Score(ctx_, tfd);
  ASSERT_EQ(h->FieldTermLocations.size(), 2u);
  EXPECT_EQ(h->FieldTermLocations[0].Location, (Location{2, 4, 5, {3, 1}}));
  EXPECT_EQ(h->FieldTermLocations[1].Field, "g");
  EXPECT_EQ(h->FieldTermLocations[1].Term, "t");
  pool_.Put(h);

  // The same hit again, now for an occurrence outside any array.
  tfd.Vectors = {{.Field = "f", .ArrayPositions = {}, .Pos = 1, .Start = 0, .End = 1}};
  DocumentMatch* again = scorer.Score(ctx_, tfd);
  // The pool hands back the hit that was just returned to it, so stale state from the first score
  // would show up here.
  ASSERT_EQ(again, h);
  ASSERT_EQ(again->FieldTermLocations.size(), 1u);
  // The earlier {3, 1} must not survive in the reused slot.
  EXPECT_TRUE(again->FieldTermLocations[0].Location.ArrayPositions.empty());
}

TEST_F(ScorersTest, ConstantScorerWithAndWithoutQueryNorm) {
  ConstantScorer scorer(1, 4, {.Explain = true, .Score = {}});
  // Weight is the boost squared: 4² = 16.
  EXPECT_EQ(scorer.Weight(), 16);
  DocumentMatch* h = scorer.Score(ctx_, "id");
  EXPECT_EQ(h->Score, 1);
  EXPECT_EQ(h->IndexInternalID, "id");
  EXPECT_EQ(h->Expl->Message, "ConstantScore()");
  scorer.SetQueryNorm(0.125);
  DocumentMatch* normed = scorer.Score(ctx_, "id");
  // After the norm, the score is 1 × 4 × 0.125 = 0.5.
  EXPECT_EQ(normed->Score, 0.5);
  EXPECT_EQ(normed->Expl->Message, "weight(^4.000000), product of:");
  EXPECT_EQ(normed->Expl->Children[0].Message, "ConstantScore()^4.000000, product of:");
}

TEST_F(ScorersTest, ConjunctionSumsOntoTheFirstHitWithEveryonesOccurrences) {
  DocumentMatch* first = hit(1.5, "a", "x");
  DocumentMatch* second = hit(2.25, "b", "y");
  DocumentMatch* hits[] = {first, second};
  DocumentMatch* result = ConjunctionQueryScorer({.Explain = true, .Score = {}}).Score(ctx_, hits);
  ASSERT_EQ(result, first);
  // The sum 1.5 + 2.25 = 3.75 is written onto the first hit.
  EXPECT_EQ(result->Score, 3.75);
  EXPECT_EQ(result->Expl->String(), (Explanation{3.75, "sum of:", {{1.5, "a", {}}, {2.25, "b", {}}}}).String());
  ASSERT_EQ(result->FieldTermLocations.size(), 2u);
  EXPECT_EQ(result->FieldTermLocations[1].Term, "y");
  // The second hit keeps only its own location; the first one received a copy of it.
  EXPECT_EQ(second->FieldTermLocations.size(), 1u);
}

TEST_F(ScorersTest, DisjunctionMultipliesByTheShareOfChildrenMatched) {
  DocumentMatch* hits[] = {hit(1, "a", "x"), hit(2, "b", "y")};
  DocumentMatch* result = DisjunctionQueryScorer({.Explain = true, .Score = {}}).Score(ctx_, hits, 2, 3);
  // The children sum to 3, and two of three children matched, giving 3 × 2/3 = 2.
  EXPECT_DOUBLE_EQ(result->Score, 3.0 * 2.0 / 3.0);
  const Explanation expected{3.0 * (2.0 / 3.0),
                             "product of:",
                             {{3, "sum of:", {{1, "a", {}}, {2, "b", {}}}}, {2.0 / 3.0, "coord(2/3)", {}}}};
  EXPECT_EQ(result->Expl->String(), expected.String());

  DocumentMatch* plain[] = {hit(1, "a", "x")};
  plain[0]->Expl.reset();
  DocumentMatch* unexplained = DisjunctionQueryScorer({}).Score(ctx_, plain, 1, 4);
  // One of four matched: 1 × 1/4 = 0.25; with Explain off, no explanation is built.
  EXPECT_EQ(unexplained->Score, 0.25);
  EXPECT_EQ(unexplained->Expl, nullptr);
}

}  // namespace
}  // namespace nimbo::search
