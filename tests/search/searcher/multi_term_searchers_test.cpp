// Searchers over many terms of one field, checked against brute force over
// a small generated corpus: the matching sets come from the corpus's own
// words and numbers, never from the index.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "search/searcher/disjunction_searcher.h"
#include "search/searcher/multi_term_searcher.h"
#include "search/searcher/term_searcher.h"
#include "test_index.h"

namespace nimbo::search {
namespace {

using testing::ByID;
using testing::IDs;
using Set = std::set<std::string>;

// 48 short words sharing prefixes and near-spellings: "ban", "ben", ...,
// "cox". The standard analyser keeps each as one term.
std::vector<std::string> vocabulary() {
  static const char* const heads[] = {"ba", "be", "bo", "ca", "ce", "co"};
  static const char* const tails[] = {"n", "r", "t", "rk", "rt", "nd", "ll", "x"};
  std::vector<std::string> words;
  for (const char* tail : tails) {
    for (const char* head : heads) words.push_back(std::string(head) + tail);
  }
  return words;
}

struct CorpusDoc {
  std::string id;
  std::vector<std::string> words;
};

// 60 documents of three words each, spread over two batches (two
// segments).
const std::vector<CorpusDoc>& corpus() {
  static const std::vector<CorpusDoc> docs = [] {
    const auto words = vocabulary();
    std::vector<CorpusDoc> out;
    for (size_t i = 0; i < 60; ++i) {
      out.push_back({fmt::format("d{:02}", i),
                     {words[(i * 5) % 40], words[(i * 11 + 3) % 40], words[(i * 17 + 7) % 40]}});
    }
    return out;
  }();
  return docs;
}

// The documents holding at least one of `terms`.
Set holding(const std::vector<std::string>& terms) {
  const Set wanted(terms.begin(), terms.end());
  Set ids;
  for (const auto& doc : corpus()) {
    for (const auto& w : doc.words) {
      if (wanted.contains(w)) ids.insert(doc.id);
    }
  }
  return ids;
}

class MultiTermSearchersTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    index_ = new testing::TestIndex();
    std::vector<std::pair<std::string, std::string>> batch;
    for (const auto& doc : corpus()) {
      std::string body;
      for (const auto& w : doc.words) body += (body.empty() ? "" : " ") + w;
      batch.emplace_back(doc.id, fmt::format(R"({{"body":"{}"}})", body));
      if (batch.size() == corpus().size() / 2) {
        index_->AddBatch(batch);
        batch.clear();
      }
    }
    index_->AddBatch(batch);
  }
  static void TearDownTestSuite() {
    delete index_;
    index_ = nullptr;
  }
  void TearDown() override { SetDisjunctionMaxClauseCount(0); }

  static index::IndexReader& reader() { return index_->Reader(); }
  static std::vector<testing::Hit> drain(Searcher& searcher) { return testing::Drain(reader(), searcher); }

  static testing::TestIndex* index_;
};

testing::TestIndex* MultiTermSearchersTest::index_ = nullptr;

const SearcherOptions kUnscored{.Score = "none"};

TEST_F(MultiTermSearchersTest, MultiTermScoresAsTheDisjunctionOfItsTerms) {
  const std::vector<std::string> terms = {"ban", "cex", "bort", "absent"};
  auto searcher = testing::Built(NewMultiTermSearcher(reader(), terms, "body", 2, {}, true));
  SearcherList reference;
  for (const auto& t : terms) reference.push_back(testing::Built(NewTermSearcher(reader(), t, "body", 2, {})));
  auto expected = ByID(drain(*testing::Built(NewDisjunctionSearcher(reader(), std::move(reference), 0, {}))));
  const auto hits = drain(*searcher);
  EXPECT_EQ(IDs(hits), holding(terms));
  for (const auto& hit : hits) EXPECT_DOUBLE_EQ(hit.score, expected[hit.id].score) << hit.id;
  EXPECT_TRUE(drain(*testing::Built(NewMultiTermSearcher(reader(), {}, "body", 1, {}, true))).empty());
}

TEST_F(MultiTermSearchersTest, ClauseLimit) {
  const auto words = vocabulary();
  const std::vector<std::string> eleven(words.begin(), words.begin() + 11);
  SetDisjunctionMaxClauseCount(10);
  struct Case {
    const char* name;
    SearcherOptions options;
    bool limit;
    bool fails;
  };
  const Case cases[] = {
      {"scored, limited", {}, true, true},
      {"locations, unscored, limited", {.IncludeTermVectors = true, .Score = "none"}, true, true},
      {"scored, unlimited", {}, false, false},
      {"unscored folds instead of failing", kUnscored, true, false},
  };
  for (const auto& c : cases) {
    auto built = NewMultiTermSearcher(reader(), eleven, "body", 1, c.options, c.limit);
    ASSERT_EQ(!built, c.fails) << c.name;
    if (c.fails) {
      EXPECT_EQ(built.error().message(), "TooManyClauses over field: `body` [11 > maxClauseCount, which is set to 10]")
          << c.name;
      continue;
    }
    EXPECT_EQ(IDs(drain(**built)), holding(eleven)) << c.name;
  }
  const std::vector<std::string> ten(words.begin(), words.begin() + 10);
  EXPECT_TRUE(NewMultiTermSearcher(reader(), ten, "body", 1, {}, true));
}

TEST_F(MultiTermSearchersTest, UnscoredTermsPastTheLimitFoldIntoOnePostingsList) {
  const auto words = vocabulary();
  // 25 terms in batches of 10, 10 and 5; a limit of 1 makes a lone first
  // batch; 24 leaves a last batch of one term beside the combined list.
  for (const size_t limit : {10u, 1u, 24u}) {
    SetDisjunctionMaxClauseCount(limit);
    std::vector<std::string> terms(words.begin() + 3, words.begin() + 28);
    terms.push_back("absent");
    auto searcher = testing::Built(NewMultiTermSearcher(reader(), terms, "body", 1, kUnscored, true));
    EXPECT_NE(dynamic_cast<TermSearcher*>(searcher.get()), nullptr) << "not folded at limit " << limit;
    EXPECT_EQ(IDs(drain(*searcher)), holding(terms)) << "limit " << limit;
  }
}

}  // namespace
}  // namespace nimbo::search
