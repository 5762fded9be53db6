// Random trees of term, match, document-ID, match-all/none, conjunction,
// disjunction and boolean queries over a small index: the documents their
// searchers yield must be the ones a set model of the query semantics
// gives, with scoring on and off (unscored groups may take the engine's
// shortcuts).

#include <gtest/gtest.h>

#include <algorithm>
#include <fmt/format.h>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "mapping/index_mapping.h"
#include "query_test_support.h"
#include "test_index.h"
#include "test_seed.h"

namespace nimbo::search {
namespace {

using Set = std::set<std::string>;

// The six documents, keyed by ID, that the fixture indexes and from which the generator builds its
// set model, so both sides see one corpus; as map keys the IDs iterate in sorted order.
const std::map<std::string, std::string> kDocs = {
    {"a", "quick brown fox"}, {"b", "quick quick dog"}, {"c", "lazy brown dog jumps"},
    {"d", "fox"},             {"e", "brown fox quick"}, {"f", "quick the fox"},
};
// "the" is a stop word; "cat" occurs nowhere.
const std::vector<std::string> kWords = {"quick", "brown", "fox", "dog", "lazy", "jumps", "cat", "the"};

// A query's JSON and what it means: the documents it matches, and whether
// its searcher is the one that can match nothing (which boolean clauses
// treat as absent).
struct Node {
  // The query as JSON, handed as-is to Parse.
  std::string json;
  // The IDs the query must yield, worked out from the postings model rather than by the engine.
  Set ids;
  // Set for match_none, a match whose two words are both "the", a conjunction or disjunction with
  // no children, and a boolean with no present clause.
  bool matchNone = false;
};

// Draws query trees from one seeded mt19937_64 and computes each node's expected set next to its
// JSON, so a given seed always produces the same sequence of trees and expectations.
class Generator {
 public:
  // Splits each text on whitespace and skips "the", because the stop word is never indexed; for
  // example postings_["quick"] ends up as {a, b, e, f}, with b's repeated word collapsed by the
  // set.
  explicit Generator(uint64_t seed) : random_(seed) {
    for (const auto& [id, text] : kDocs) {
      all_.insert(id);
      std::istringstream words(text);
      for (std::string word; words >> word;) {
        if (word != "the") postings_[word].insert(id);
      }
    }
  }

  Node any(int depth) {
    // Depth 0 forces a leaf; otherwise the four kinds are equally likely, and children get depth -
    // 1, so any(3) nests at most three compound levels above its leaves.
    switch (depth == 0 ? 0 : pick(4)) {
      case 0: return leaf();
      case 1: return conjunction(depth - 1);
      case 2: return disjunction(depth - 1);
      default: return boolean(depth - 1);
    }
  }

 private:
  // Uniform over [0, n - 1]; every caller passes n of at least 1.
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  // "cat" and "the" can be drawn as well, and both have empty postings.
  const std::string& word() { return kWords[static_cast<size_t>(pick(static_cast<int>(kWords.size())))]; }
  // Returns a copy, which is empty for a word never indexed.
  Set postings(const std::string& w) const {
    const auto it = postings_.find(w);
    return it == postings_.end() ? Set{} : it->second;
  }
  static Set intersect(const Set& a, const Set& b) {
    Set out;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::inserter(out, out.end()));
    return out;
  }
  static Set minus(const Set& a, const Set& b) {
    Set out;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::inserter(out, out.end()));
    return out;
  }

  Node leaf() {
    // The five leaf kinds are equally likely.
    switch (pick(5)) {
      case 0: {
        const std::string& w = word();
        // A term query expects exactly the word's postings; "cat" and "the" give an empty set but
        // do not set matchNone.
        return {fmt::format(R"({{"term":"{}","field":"body"}})", w), postings(w)};
      }
      case 1: {
        const std::string& w1 = word();
        const std::string& w2 = word();
        const bool conjunctive = pick(2) == 0;
        Node node{fmt::format(R"({{"match":"{} {}","field":"body","operator":"{}"}})", w1, w2,
                              conjunctive ? "and" : "or"),
                  {}};
        std::vector<Set> terms;
        for (const std::string* w : {&w1, &w2}) {
          // The stop word drops out of the analyzed text and adds no term: with operator "and",
          // "the fox" matches fox's postings {a, d, e, f}.
          if (*w != "the") terms.push_back(postings(*w));
        }
        if (terms.empty()) {
          // Both words were "the", so the match is left with no terms at all.
          node.matchNone = true;
        } else {
          // Starting from the first set and folding it in again changes nothing. For "quick dog",
          // "and" gives {a,b,e,f} ∩ {b,c} = {b}, while "or" gives {a,b,c,e,f}.
          node.ids = terms[0];
          for (const Set& t : terms) {
            if (conjunctive) {
              node.ids = intersect(node.ids, t);
            } else {
              node.ids.insert(t.begin(), t.end());
            }
          }
        }
        return node;
      }
      case 2: return {R"({"match_all":{}})", all_};
      case 3: return {R"({"match_none":{}})", {}, true};
      // Each candidate is chosen with chance 1/3. "zz" can appear in the JSON but is never
      // expected; if no candidate is chosen the list is empty and matches nothing, without
      // matchNone.
      default: {
        std::vector<std::string> ids;
        Set matched;
        for (const char* id : {"a", "b", "c", "d", "e", "f", "zz"}) {
          if (pick(3) == 0) {
            ids.push_back(fmt::format("\"{}\"", id));
            if (all_.contains(id)) matched.insert(id);
          }
        }
        return {fmt::format(R"({{"ids":[{}]}})", fmt::join(ids, ",")), matched};
      }
    }
  }

  std::vector<Node> children(int depth) {
    // Zero to three children, so empty conjunctions and disjunctions do occur.
    std::vector<Node> out(static_cast<size_t>(pick(4)));
    for (Node& child : out) child = any(depth);
    return out;
  }
  static std::string joined(const std::vector<Node>& nodes) {
    std::vector<std::string> parts;
    for (const Node& node : nodes) parts.push_back(node.json);
    return fmt::format("{}", fmt::join(parts, ","));
  }

  Node conjunction(int depth) {
    const auto conjuncts = children(depth);
    // Starts from every document and narrows it with each conjunct. A conjunct that matches
    // nothing empties the set, but only a childless conjunction is flagged matchNone.
    Node node{fmt::format(R"({{"conjuncts":[{}]}})", joined(conjuncts)), all_, conjuncts.empty()};
    if (conjuncts.empty()) node.ids.clear();
    for (const Node& conjunct : conjuncts) node.ids = intersect(node.ids, conjunct.ids);
    return node;
  }

  // A disjunction with a valid min (at most the number of disjuncts).
  Node disjunction(int depth, int* minOut = nullptr) {
    const auto disjuncts = children(depth);
    // min is uniform over 0 to the number of disjuncts, so it never exceeds the number of
    // children.
    const int min = pick(static_cast<int>(disjuncts.size()) + 1);
    // Boolean needs this min, because a should clause narrows the result only when the min is
    // above zero.
    if (minOut != nullptr) *minOut = min;
    Node node{fmt::format(R"({{"disjuncts":[{}],"min":{}}})", joined(disjuncts), min), {}, disjuncts.empty()};
    for (const std::string& id : all_) {
      int count = 0;
      for (const Node& disjunct : disjuncts) count += disjunct.ids.contains(id) ? 1 : 0;
      // A document needs max(min, 1) matching disjuncts, so min 0 still requires one. With three
      // disjuncts and min 2, a document in exactly two of them is kept.
      if (count >= std::max(min, 1)) node.ids.insert(id);
    }
    return node;
  }

  Node boolean(int depth) {
    int presence = 0;
    while (presence == 0) presence = pick(8);
    std::vector<std::string> members;
    std::optional<Node> must, should, mustNot;
    int shouldMin = 0;
    if (presence & 1) {
      must = conjunction(depth);
      members.push_back(R"("must":)" + must->json);
    }
    if (presence & 2) {
      should = disjunction(depth, &shouldMin);
      members.push_back(R"("should":)" + should->json);
    }
    if (presence & 4) {
      mustNot = disjunction(depth);
      members.push_back(R"("must_not":)" + mustNot->json);
    }
    Node node{fmt::format("{{{}}}", fmt::join(members, ",")), {}};
    // A clause counts only if it was drawn and is not the match-nothing kind.
    const auto present = [](const std::optional<Node>& clause) { return clause && !clause->matchNone; };
    if (!present(must) && !present(should) && !present(mustNot)) {
      node.matchNone = true;
      return node;
    }
    if (present(must)) {
      node.ids = must->ids;
      // A should with min 0 only adds score, so it narrows must only when its min is above zero;
      // must {a, b} with a min-0 should stays {a, b}.
      if (present(should) && shouldMin > 0) node.ids = intersect(node.ids, should->ids);
    } else if (present(should)) {
      // The should set was already built with at least one match required.
      node.ids = should->ids;
    } else {
      // With only must_not present, the result starts from every document.
      node.ids = all_;
    }
    // must_not removes its matches last, whichever of the other clauses are present.
    if (present(mustNot)) node.ids = minus(node.ids, mustNot->ids);
    return node;
  }

  std::mt19937_64 random_;
  Set all_;
  std::map<std::string, Set> postings_;
};

// Builds the index once per suite from kDocs, one "body" field per document.
class RandomQueryTest : public testing::QueryTest {
 protected:
  static void SetUpTestSuite() {
    // The base registers the builtin components before any document is analyzed.
    QueryTest::SetUpTestSuite();
    index_ = new testing::TestIndex();
    for (const auto& [id, text] : kDocs) index_->Add(id, fmt::format(R"({{"body":"{}"}})", text));
  }
  static void TearDownTestSuite() {
    delete index_;
    index_ = nullptr;
  }

  static testing::TestIndex* index_;
  static inline std::shared_ptr<mapping::IndexMapping> mapping_ = mapping::NewIndexMapping();
};

testing::TestIndex* RandomQueryTest::index_ = nullptr;

TEST_F(RandomQueryTest, SearchersMatchTheSetModel) {
  const nimbo::testing::TestSeed seed(20261217);
  Generator generator(seed.value());
  for (int i = 0; i < 400; ++i) {
    const Node node = generator.any(3);
    auto query = testing::Parse(node.json);
    ASSERT_TRUE(query) << node.json << ": " << query.error().message();
    ASSERT_TRUE((*query)->Validate()) << node.json;
    // The default and the "none" scoring runs must yield the same set, so the unscored shortcuts
    // cannot change which documents match.
    for (const std::string score : {"", "none"}) {
      auto searcher = (*query)->Searcher(index_->Reader(), *mapping_, SearcherOptions{.Score = score});
      ASSERT_TRUE(searcher) << node.json << ": " << searcher.error().message();
      testing::SearchRun run(index_->Reader(), **searcher);
      EXPECT_EQ(testing::IDs(run.Drain()), node.ids) << node.json << " score=" << score;
      // Each searcher must close successfully after every drain.
      EXPECT_TRUE((*searcher)->Close());
    }
  }
}

}  // namespace
}  // namespace nimbo::search
