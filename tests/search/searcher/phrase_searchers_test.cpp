// Phrase and multi-phrase searchers over a real index: which documents
// hold the terms next to each other, the locations a match carries, gaps,
// array elements, scores and construction errors.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "search/searcher/conjunction_searcher.h"
#include "search/searcher/disjunction_searcher.h"
#include "search/searcher/phrase_searcher.h"
#include "search/searcher/term_searcher.h"
#include "test_index.h"

namespace nimbo::search {
namespace {

using testing::ByID;
using testing::IDs;
using testing::SearchRun;
using Set = std::set<std::string>;
using Positions = std::vector<std::vector<std::string>>;

class PhraseSearchersTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    index_ = new testing::TestIndex();
    index_->Add("p1", R"({"body":"quick brown fox jumps"})");
    index_->Add("p2", R"({"body":"brown quick fox"})");
    index_->Add("p3", R"({"body":"quick red brown fox"})");
    index_->Add("p4", R"({"body":"fox quick brown fox brown fox"})");
    index_->Add("p5", R"({"tags":["quick brown","red fox"]})");
    index_->Add("p6", R"({"body":"jumps jumps jumps"})");
  }
  static void TearDownTestSuite() {
    delete index_;
    index_ = nullptr;
  }
  void TearDown() override { SetDisjunctionMaxClauseCount(0); }

  static index::IndexReader& reader() { return index_->Reader(); }
  static std::unique_ptr<Searcher> phrase(const Positions& terms, std::string_view field = "body",
                                          const SearcherOptions& options = {}) {
    return testing::Built(NewMultiPhraseSearcher(reader(), terms, field, options));
  }
  static std::vector<testing::Hit> drain(Searcher& searcher) { return testing::Drain(reader(), searcher); }

  static testing::TestIndex* index_;
};

testing::TestIndex* PhraseSearchersTest::index_ = nullptr;

TEST_F(PhraseSearchersTest, WhichDocumentsMatch) {
  struct Case {
    Positions terms;
    std::string field;
    Set expected;
  };
  const Case cases[] = {
      // Adjacent and in order; not reversed (p2), not with a word between
      // (p3).
      {{{"brown"}, {"fox"}}, "body", {"p1", "p3", "p4"}},
      {{{"quick"}, {"brown"}}, "body", {"p1", "p4"}},
      // A gap matches exactly one word.
      {{{"quick"}, {}, {"fox"}}, "body", {"p1", "p4"}},
      {{{"quick"}, {""}, {"brown"}}, "body", {"p3"}},
      // A leading gap constrains nothing.
      {{{}, {"fox"}}, "body", {"p1", "p2", "p3", "p4"}},
      // Alternatives at a position.
      {{{"quick"}, {"brown", "fox"}}, "body", {"p1", "p2", "p4"}},
      {{{"quick", "red"}, {"brown"}}, "body", {"p1", "p3", "p4"}},
      // One term twice.
      {{{"jumps"}, {"jumps"}}, "body", {"p6"}},
      // Within one array element only.
      {{{"quick"}, {"brown"}}, "tags", {"p5"}},
      {{{"red"}, {"fox"}}, "tags", {"p5"}},
      {{{"quick"}, {"fox"}}, "tags", {}},
      {{{"absent"}, {"fox"}}, "body", {}},
  };
  for (const auto& c : cases) {
    auto searcher = phrase(c.terms, c.field);
    EXPECT_EQ(IDs(drain(*searcher)), c.expected) << ::testing::PrintToString(c.terms);
    EXPECT_TRUE(searcher->Close());
  }
  auto single = NewPhraseSearcher(reader(), {"brown", "fox"}, "body", {});
  ASSERT_TRUE(single);
  EXPECT_EQ(IDs(drain(**single)), (Set{"p1", "p3", "p4"}));
}

TEST_F(PhraseSearchersTest, ArrayElementsAreSeparate) {
  // Guards the case above: positions start again in each element, so
  // "quick" (first of the first element) and "fox" (second of the second)
  // line up, and only the element check keeps them apart.
  auto quick = NewTermSearcher(reader(), "quick", "tags", 1, {.IncludeTermVectors = true, .Score = {}});
  auto fox = NewTermSearcher(reader(), "fox", "tags", 1, {.IncludeTermVectors = true, .Score = {}});
  const Location q = ByID(drain(**quick))["p5"].locations["tags"]["quick"].at(0);
  const Location f = ByID(drain(**fox))["p5"].locations["tags"]["fox"].at(0);
  EXPECT_EQ(q.ArrayPositions, (ArrayPositions{0}));
  EXPECT_EQ(f.ArrayPositions, (ArrayPositions{1}));
  EXPECT_EQ(f.Pos, q.Pos + 1);
}

TEST_F(PhraseSearchersTest, AMatchCarriesOnlyThePhrasesLocations) {
  auto hits = ByID(drain(*phrase({{"brown"}, {"fox"}})));
  // p4 is "fox quick brown fox brown fox": the first fox is no part of it.
  const auto& body = hits["p4"].locations["body"];
  std::vector<uint64_t> brown, fox;
  for (const auto& l : body.at("brown")) brown.push_back(l.Pos);
  for (const auto& l : body.at("fox")) fox.push_back(l.Pos);
  EXPECT_EQ(brown, (std::vector<uint64_t>{3, 5}));
  EXPECT_EQ(fox, (std::vector<uint64_t>{4, 6}));

  // Overlapping paths of one repeated term share their middle location.
  auto jumps = ByID(drain(*phrase({{"jumps"}, {"jumps"}})));
  std::vector<uint64_t> positions;
  for (const auto& l : jumps["p6"].locations["body"].at("jumps")) positions.push_back(l.Pos);
  EXPECT_EQ(positions, (std::vector<uint64_t>{1, 2, 3}));
}

TEST_F(PhraseSearchersTest, ScoredAsTheConjunctionOfItsTerms) {
  const SearcherOptions explain{.Explain = true, .Score = {}};
  auto searcher = phrase({{"brown"}, {"fox"}}, "body", explain);
  auto hits = ByID(drain(*searcher));
  // brown and fox are each in 5 of the 6 documents (p5's are in tags).
  const double idfBrown = testing::Idf(6, 4);
  const double idfFox = testing::Idf(6, 4);
  const double norm = 1 / std::sqrt(idfBrown * idfBrown + idfFox * idfFox);
  const double expected = idfBrown * norm * testing::FieldWeight(1, 4, idfBrown) +
                          idfFox * norm * testing::FieldWeight(1, 4, idfFox);
  EXPECT_DOUBLE_EQ(hits["p1"].score, expected);
  ASSERT_TRUE(hits["p1"].expl.has_value());
  testing::ExpectExplanationAddsUp(*hits["p1"].expl);
  EXPECT_EQ(searcher->DocumentMatchPoolSize(), 2 + 2 + 1);
}

TEST_F(PhraseSearchersTest, AdvanceSkipsCandidatesBeforeTheID) {
  auto all = drain(*phrase({{"brown"}, {"fox"}}));
  ASSERT_EQ(all.size(), 3u);
  auto searcher = phrase({{"brown"}, {"fox"}});
  SearchRun run(reader(), *searcher);
  auto hit = run.Advance(testing::Successor(all[0].internalID));
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->id, all[1].id);
  hit = run.Advance(all[1].internalID);  // behind the current candidate
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->id, all[2].id);
  EXPECT_FALSE(run.Next().has_value());
}

TEST_F(PhraseSearchersTest, ConstructionErrorsNameTheFailingPart) {
  SetDisjunctionMaxClauseCount(2);
  auto refused = NewMultiPhraseSearcher(reader(), {{"quick"}, {"brown", "red", "fox"}}, "body", {});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(),
            "phrase searcher error building term position disjunction searcher: TooManyClauses over field: `` "
            "[3 > maxClauseCount, which is set to 2]");
}

}  // namespace
}  // namespace nimbo::search
