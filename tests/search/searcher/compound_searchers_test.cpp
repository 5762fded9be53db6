// Conjunction, disjunction (both forms) and boolean searchers over a real
// index: matching sets, scores from the TF-IDF formulas with the query
// norm worked out here, explanations that add up, pool hygiene, and the
// engine's pre-combined postings for unscored groups.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

#include "search/searcher/boolean_searcher.h"
#include "search/searcher/conjunction_searcher.h"
#include "search/searcher/disjunction_heap_searcher.h"
#include "search/searcher/disjunction_searcher.h"
#include "search/searcher/disjunction_slice_searcher.h"
#include "search/searcher/match_none_searcher.h"
#include "search/searcher/term_searcher.h"
#include "test_index.h"

namespace nimbo::search {
namespace {

using testing::ByID;
using testing::IDs;
using testing::SearchRun;
using Set = std::set<std::string>;

// The corpus, one "body" field per document, with no stop words so that
// every word is a token.
const std::vector<std::pair<std::string, std::string>> kDocs = {
    {"1", "apple banana cherry"}, {"2", "apple banana"},      {"3", "banana cherry date"},
    {"4", "apple"},               {"5", "cherry date elder"}, {"6", "apple cherry apple"},
};

// Splits a document's text on whitespace; an unknown ID yields no words.
std::vector<std::string> words(std::string_view id) {
  for (const auto& [docID, text] : kDocs) {
    if (docID != id) continue;
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
  }
  return {};
}

int freq(std::string_view term, std::string_view id) {
  int n = 0;
  for (const auto& w : words(id)) n += w == term ? 1 : 0;
  return n;
}

// Document frequency is counted over kDocs: "apple" appears in 1, 2, 4 and 6, so it is passed as 4
// with six documents in all.
double idf(std::string_view term) {
  int df = 0;
  for (const auto& [id, text] : kDocs) df += freq(term, id) > 0 ? 1 : 0;
  return testing::Idf(static_cast<double>(kDocs.size()), df);
}

// One term on "body" and its boost, defaulting to 1.
struct Clause {
  std::string term;
  double boost = 1;
};

// 1 / √(Σ (boost × idf)²) over the clauses.
double queryNorm(const std::vector<Clause>& clauses) {
  double sum = 0;
  // Every clause counts toward the norm, including absent terms, which still have an idf.
  for (const auto& c : clauses) sum += std::pow(c.boost * idf(c.term), 2);
  return 1 / std::sqrt(sum);
}

// A term clause's score in document `id` under `norm` (0 when absent).
double leafScore(const Clause& c, std::string_view id, double norm) {
  const int f = freq(c.term, id);
  if (f == 0) return 0;
  const int length = static_cast<int>(words(id).size());
  // length counts repeated words, so doc 6 has length 3 and apple's frequency there is 2; the
  // shared norm is applied once per leaf.
  return c.boost * idf(c.term) * norm * testing::FieldWeight(f, length, idf(c.term));
}

// How many of the clauses document `id` holds, and the sum of their
// scores under `norm`.
std::pair<int, double> matchedAndSum(const std::vector<Clause>& clauses, std::string_view id, double norm) {
  int matched = 0;
  double sum = 0;
  for (const auto& c : clauses) {
    // A clause counts as matched only if the document holds its term; its score is added either
    // way, and leafScore returns 0 when the term is absent.
    matched += freq(c.term, id) > 0 ? 1 : 0;
    sum += leafScore(c, id, norm);
  }
  return {matched, sum};
}

class CompoundSearchersTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    index_ = new testing::TestIndex();
    for (const auto& [id, text] : kDocs) index_->Add(id, R"({"body":")" + text + R"("})");
  }
  static void TearDownTestSuite() {
    delete index_;
    index_ = nullptr;
  }
  // Resets the clause limit to 0 after every test, so the limit of 2 set by
  // ClauseLimitRefusesLargerDisjunctions does not carry over; the ten- and eleven-clause
  // disjunctions are built under 0.
  void TearDown() override { SetDisjunctionMaxClauseCount(0); }

  static index::IndexReader& reader() { return index_->Reader(); }
  static std::unique_ptr<Searcher> term(const Clause& c, const SearcherOptions& options = {}) {
    return testing::Built(NewTermSearcher(reader(), c.term, "body", c.boost, options));
  }
  static SearcherList terms(const std::vector<Clause>& clauses, const SearcherOptions& options = {}) {
    SearcherList list;
    for (const auto& c : clauses) list.push_back(term(c, options));
    return list;
  }
  static std::unique_ptr<Searcher> conjunction(const std::vector<Clause>& clauses,
                                               const SearcherOptions& options = {}) {
    return testing::Built(NewConjunctionSearcher(reader(), terms(clauses, options), options));
  }
  static std::unique_ptr<Searcher> disjunction(const std::vector<Clause>& clauses, double min,
                                               const SearcherOptions& options = {}) {
    return testing::Built(NewDisjunctionSearcher(reader(), terms(clauses, options), min, options));
  }
  static std::vector<testing::Hit> drain(Searcher& searcher) { return testing::Drain(reader(), searcher); }

  static testing::TestIndex* index_;
};

testing::TestIndex* CompoundSearchersTest::index_ = nullptr;

TEST_F(CompoundSearchersTest, ConjunctionSumsTheNormalisedTermScores) {
  const std::vector<Clause> clauses = {{"apple"}, {"banana", 3}};
  auto searcher = conjunction(clauses, {.Explain = true, .Score = {}});
  const double norm = queryNorm(clauses);
  auto hits = ByID(drain(*searcher));
  // Only documents 1 and 2 hold both apple and banana.
  ASSERT_EQ(IDs(drain(*conjunction(clauses))), (Set{"1", "2"}));
  for (const char* id : {"1", "2"}) {
    EXPECT_DOUBLE_EQ(hits[id].score, leafScore(clauses[0], id, norm) + leafScore(clauses[1], id, norm)) << id;
    ASSERT_TRUE(hits[id].expl.has_value());
    EXPECT_EQ(hits[id].expl->Message, "sum of:");
    EXPECT_EQ(hits[id].expl->Children.size(), 2u);
    testing::ExpectExplanationAddsUp(*hits[id].expl);
  }
  // The boost of a clause counts through the query weight.
  auto unboosted = ByID(drain(*conjunction({{"apple"}, {"banana"}})));
  EXPECT_NE(unboosted["1"].score, hits["1"].score);
  EXPECT_TRUE(searcher->Close());
}

TEST_F(CompoundSearchersTest, ConjunctionWithAnEmptyChildMatchesNothing) {
  // "zebra" has no postings, so the conjunction ends before any document.
  auto searcher = conjunction({{"apple"}, {"zebra"}, {"banana"}});
  EXPECT_TRUE(drain(*searcher).empty());
  auto withNone = SearcherList{};
  withNone.push_back(term({"apple"}));
  withNone.push_back(NewMatchNoneSearcher(reader()));
  auto mixed = NewConjunctionSearcher(reader(), std::move(withNone), {});
  ASSERT_TRUE(mixed);
  EXPECT_TRUE(drain(**mixed).empty());
}

TEST_F(CompoundSearchersTest, ConjunctionCarriesEveryChildsLocations) {
  auto searcher = conjunction({{"cherry"}, {"date"}}, {.IncludeTermVectors = true, .Score = {}});
  auto hits = ByID(drain(*searcher));
  ASSERT_EQ(hits.size(), 2u);
  const auto& body = hits["5"].locations["body"];
  ASSERT_EQ(body.size(), 2u);
  // Document 5 is "cherry date elder", so positions count from 1.
  EXPECT_EQ(body.at("cherry")[0].Pos, 1u);
  EXPECT_EQ(body.at("date")[0].Pos, 2u);
}

TEST_F(CompoundSearchersTest, AdvanceLandsOnTheFirstMatchAtOrAfterTheID) {
  const std::vector<Clause> clauses = {{"apple"}, {"cherry"}};
  auto all = drain(*conjunction(clauses));
  ASSERT_EQ(IDs(all), (Set{"1", "6"}));
  auto unionAll = drain(*disjunction(clauses, 0));
  // Must apple, should cherry: {1, 2, 4, 6}, since a should with no min only adds score.
  auto mustApple = drain(*NewBooleanSearcher(reader(), term({"apple"}), term({"cherry"}), nullptr, {}));
  // "date" first occurs after the second "apple": the should child starts
  // ahead of where the first Advance goes.
  auto shouldAhead = drain(*NewBooleanSearcher(reader(), term({"apple"}), term({"date"}), term({"elder"}), {}));
  struct Case {
    const char* name;
    std::unique_ptr<Searcher> searcher;
    const std::vector<testing::Hit>& expected;
  };
  Case cases[] = {
      {"conjunction", conjunction(clauses), all},
      {"disjunction", disjunction(clauses, 0), unionAll},
      {"boolean", NewBooleanSearcher(reader(), term({"apple"}), term({"cherry"}), nullptr, {}), mustApple},
      {"boolean with should ahead",
       NewBooleanSearcher(reader(), term({"apple"}), term({"date"}), term({"elder"}), {}), shouldAhead},
  };
  for (auto& c : cases) {
    SearchRun run(reader(), *c.searcher);
    // Advancing just past the first hit's internal ID must land on the second expected hit;
    // advancing past the last must find nothing.
    auto first = run.Advance(testing::Successor(c.expected[0].internalID));
    ASSERT_TRUE(first.has_value()) << c.name;
    EXPECT_EQ(first->id, c.expected[1].id) << c.name;
    EXPECT_FALSE(run.Advance(testing::Successor(c.expected.back().internalID)).has_value()) << c.name;
  }
}

TEST_F(CompoundSearchersTest, DisjunctionScoresAreScaledByTheShareOfClausesMatched) {
  const std::vector<Clause> clauses = {{"apple"}, {"banana"}, {"cherry"}};
  const double norm = queryNorm(clauses);
  for (const double min : {0.0, 1.0, 2.0, 2.7}) {
    auto hits = ByID(drain(*disjunction(clauses, min)));
    Set expected;
    for (const auto& [id, text] : kDocs) {
      const auto [matched, sum] = matchedAndSum(clauses, id, norm);
      // The expectation truncates 2.7 to 2, and min 0 still needs one clause. With min 2,
      // documents {1, 2, 3, 6} hold at least two of the three terms.
      if (matched == 0 || matched < static_cast<int>(min)) continue;
      expected.insert(id);
      // Score is the sum times matched/3: document 1 holds all three terms and keeps its full sum,
      // while document 4 holds only apple and gets a third of it.
      EXPECT_DOUBLE_EQ(hits[id].score, sum * matched / 3.0) << "min " << min << " doc " << id;
    }
    EXPECT_EQ(IDs(drain(*disjunction(clauses, min))), expected) << "min " << min;
  }
}

TEST_F(CompoundSearchersTest, MinimumsBeyondTheIntRangeAreHeldAtItsEdges) {
  const std::vector<Clause> clauses = {{"apple"}, {"banana"}};
  // A min of 1e300 is held at the int maximum, which no document reaches, while -1e300 acts like
  // 0.
  EXPECT_TRUE(IDs(drain(*disjunction(clauses, 1e300))).empty());
  EXPECT_EQ(IDs(drain(*disjunction(clauses, -1e300))), IDs(drain(*disjunction(clauses, 0))));
  // NaN comes out as a min of 0.
  EXPECT_EQ(disjunction(clauses, std::nan(""))->Min(), 0);
}

TEST_F(CompoundSearchersTest, ListAndHeapFormsAgree) {
  // Ten clauses use the list form, eleven the heap; the absent terms only
  // change the coord and the norm, which the expectation accounts for.
  const std::vector<std::string> real = {"apple", "banana", "cherry", "date", "elder"};
  for (const size_t n : {size_t{10}, size_t{11}}) {
    std::vector<Clause> clauses;
    for (size_t i = 0; i < n; ++i) {
      // Boosts run from 1 to n; clauses beyond the five real words are absent terms that add to
      // the norm and to the coord denominator n.
      clauses.push_back({i < real.size() ? real[i] : "absent" + std::to_string(i), 1.0 + static_cast<double>(i)});
    }
    const double norm = queryNorm(clauses);
    auto searcher = disjunction(clauses, 1, {.Explain = true, .Score = {}});
    if (n == 10) {
      EXPECT_NE(dynamic_cast<DisjunctionSliceSearcher*>(searcher.get()), nullptr);
    } else {
      EXPECT_NE(dynamic_cast<DisjunctionHeapSearcher*>(searcher.get()), nullptr);
    }
    auto hits = ByID(drain(*searcher));
    // Every document holds at least one of the five real words, so all six match.
    ASSERT_EQ(hits.size(), kDocs.size()) << n;
    for (const auto& [id, text] : kDocs) {
      const auto [matched, sum] = matchedAndSum(clauses, id, norm);
      EXPECT_DOUBLE_EQ(hits[id].score, sum * matched / static_cast<double>(n)) << n << " " << id;
      testing::ExpectExplanationAddsUp(*hits[id].expl);
    }
    // Advancing both forms past the first document.
    auto again = disjunction(clauses, 1);
    SearchRun run(reader(), *again);
    auto first = run.Next();
    ASSERT_TRUE(first.has_value());
    auto second = run.Advance(testing::Successor(first->internalID));
    ASSERT_TRUE(second.has_value());
    // Both forms must advance to a strictly later internal ID.
    EXPECT_GT(second->internalID, first->internalID);
  }
}

TEST_F(CompoundSearchersTest, ClauseLimitRefusesLargerDisjunctions) {
  SetDisjunctionMaxClauseCount(2);
  auto refused = NewDisjunctionSearcher(reader(), terms({{"apple"}, {"banana"}, {"cherry"}}), 1, {});
  ASSERT_FALSE(refused);
  // Three clauses exceed the limit of 2, and the error text is checked verbatim.
  EXPECT_EQ(refused.error().message(), "TooManyClauses over field: `` [3 > maxClauseCount, which is set to 2]");
  // The trailing false builds the same three clauses despite the limit.
  auto unlimited = NewDisjunctionSearcher(reader(), terms({{"apple"}, {"banana"}, {"cherry"}}), 1, {}, false);
  EXPECT_TRUE(unlimited);
  EXPECT_TRUE(NewDisjunctionSearcher(reader(), terms({{"apple"}, {"banana"}}), 1, {}));
}

TEST_F(CompoundSearchersTest, BooleanCombinations) {
  // Builds the should clause with its own min, records a failed build as a test failure, and moves
  // the searcher out.
  auto should = [&](const std::vector<Clause>& clauses, double min) {
    auto s = NewDisjunctionSearcher(reader(), terms(clauses), min, {});
    EXPECT_TRUE(s);
    return std::move(*s);
  };
  struct Case {
    const char* name;
    std::unique_ptr<Searcher> must, should, mustNot;
    Set expected;
  };
  // Expected: only must_not gives nothing; apple {1,2,4,6} minus cherry gives {2,4}; banana with a
  // min-0 should stays {1,2,3}; with min 1 it narrows to banana ∩ {3,5} = {3}; date or banana
  // {1,2,3,5} minus elder gives {1,2,3}.
  Case cases[] = {
      {"nothing to match", nullptr, nullptr, term({"apple"}), {}},
      {"must without must-not", term({"apple"}), nullptr, term({"cherry"}), {"2", "4"}},
      {"should with min 0 is a bonus", term({"banana"}), should({{"date"}, {"elder"}}, 0), nullptr,
       {"1", "2", "3"}},
      {"should with min 1 is required", term({"banana"}), should({{"date"}, {"elder"}}, 1), nullptr, {"3"}},
      {"should alone", nullptr, should({{"date"}, {"banana"}}, 1), term({"elder"}), {"1", "2", "3"}},
  };
  for (auto& c : cases) {
    auto searcher = NewBooleanSearcher(reader(), std::move(c.must), std::move(c.should), std::move(c.mustNot), {});
    EXPECT_EQ(IDs(drain(*searcher)), c.expected) << c.name;
    EXPECT_TRUE(searcher->Close()) << c.name;
  }
}

TEST_F(CompoundSearchersTest, BooleanScoresSumMustAndShouldUnderOneNorm) {
  // A must boost of 2 shifts both must's weight and the shared norm.
  const Clause must{"apple", 2};
  const Clause should{"cherry"};
  const SearcherOptions explain{.Explain = true, .Score = {}};
  auto searcher = NewBooleanSearcher(reader(), term(must, explain), term(should, explain), nullptr, explain);
  EXPECT_EQ(searcher->DocumentMatchPoolSize(), 5);
  const double norm = queryNorm({must, should});
  auto hits = ByID(drain(*searcher));
  ASSERT_EQ(IDs(drain(*NewBooleanSearcher(reader(), term(must), term(should), nullptr, {}))),
            (Set{"1", "2", "4", "6"}));
  for (const char* id : {"1", "2", "4", "6"}) {
    // Document 2 has no cherry, so its score is must's part alone.
    EXPECT_DOUBLE_EQ(hits[id].score, leafScore(must, id, norm) + leafScore(should, id, norm)) << id;
    testing::ExpectExplanationAddsUp(*hits[id].expl);
  }
}

TEST_F(CompoundSearchersTest, UnscoredGroupsBecomeOnePostingsList) {
  const SearcherOptions unscored{.Explain = false, .IncludeTermVectors = false, .Score = "none"};
  const std::vector<Clause> clauses = {{"apple"}, {"cherry"}, {"banana"}};
  // With scoring, explanations and locations all off, the conjunction comes back as a single
  // TermSearcher over the combined postings; apple ∩ cherry ∩ banana is {1}.
  auto conj = conjunction(clauses, unscored);
  EXPECT_NE(dynamic_cast<TermSearcher*>(conj.get()), nullptr);
  EXPECT_EQ(IDs(drain(*conj)), IDs(drain(*conjunction(clauses))));

  auto disj = disjunction(clauses, 0, unscored);
  EXPECT_NE(dynamic_cast<TermSearcher*>(disj.get()), nullptr);
  // The union of apple {1,2,4,6}, cherry {1,3,5,6} and banana {1,2,3} covers all six documents.
  EXPECT_EQ(disj->Count(), 6u);
  EXPECT_EQ(IDs(drain(*disj)), IDs(drain(*disjunction(clauses, 0))));

  // A union of postings has no min of its own, so a disjunction that
  // requires a match stays one: a boolean searcher reads the min of its
  // should clause from the searcher.
  auto one = disjunction(clauses, 1, unscored);
  // Min 1 stays readable through Min().
  EXPECT_EQ(one->Min(), 1);
  EXPECT_EQ(IDs(drain(*one)), IDs(drain(*disjunction(clauses, 1))));

  // Requiring two clauses is beyond a union of postings.
  auto two = disjunction(clauses, 2, unscored);
  // A min of 2 needs per-document clause counts, so no TermSearcher is returned.
  EXPECT_EQ(dynamic_cast<TermSearcher*>(two.get()), nullptr);
  EXPECT_EQ(IDs(drain(*two)), IDs(drain(*disjunction(clauses, 2))));
}

}  // namespace
}  // namespace nimbo::search
