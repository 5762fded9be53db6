// Searching allocates nothing per posting or per hit once a search is
// under way: the term searcher reads into its reader's one record, hits
// come from the pool with their buffers, and compound searchers hand on
// their first child's hit. With and without locations and explanations
// off, as a collector runs them.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "counting_new.h"
#include "search/document_match_pool.h"
#include "search/search_context.h"
#include "search/searcher/conjunction_searcher.h"
#include "search/searcher/disjunction_searcher.h"
#include "search/searcher/phrase_searcher.h"
#include "search/searcher/term_searcher.h"
#include "test_index.h"

namespace nimbo::search {
namespace {

class SearcherAllocationTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    index_ = new testing::TestIndex();
    // Three batches, so that postings cross segments.
    for (int batch = 0; batch < 3; ++batch) {
      std::vector<std::pair<std::string, std::string>> docs;
      for (int i = batch * 400; i < (batch + 1) * 400; ++i) {
        std::string body = "common even";
        if (i % 2 != 0) body = "common odd";
        if (i % 3 == 0) body += " third common";
        docs.emplace_back("d" + std::to_string(i), R"({"body":")" + body + R"("})");
      }
      index_->AddBatch(docs);
    }
  }
  static void TearDownTestSuite() {
    delete index_;
    index_ = nullptr;
  }
  static index::IndexReader& reader() { return index_->Reader(); }

  static std::unique_ptr<Searcher> term(std::string_view t, const SearcherOptions& options) {
    return testing::Built(NewTermSearcher(reader(), t, "body", 1, options));
  }
  static SearcherList terms(std::initializer_list<std::string_view> ts, const SearcherOptions& options) {
    SearcherList list;
    for (auto t : ts) list.push_back(term(t, options));
    return list;
  }

  // Takes the first hits to warm the pool's buffers, then counts what
  // taking the rest allocates; at least `rest` hits must follow.
  static void expectNoAllocationPerHit(Searcher& searcher, size_t rest) {
    DocumentMatchPool pool(static_cast<size_t>(searcher.DocumentMatchPoolSize()) + 1, 0);
    SearchContext ctx{&pool, nullptr, &reader()};
    for (int i = 0; i < 20; ++i) {
      auto hit = searcher.Next(ctx);
      ASSERT_TRUE(hit && *hit != nullptr);
      pool.Put(*hit);
    }
    size_t hits = 0;
    const size_t before = nimbo::testing::AllocationsOnThisThread();
    for (;;) {
      auto hit = searcher.Next(ctx);
      ASSERT_TRUE(hit);
      if (*hit == nullptr) break;
      ++hits;
      pool.Put(*hit);
    }
    EXPECT_EQ(nimbo::testing::AllocationsOnThisThread() - before, 0u) << "over " << hits << " hits";
    EXPECT_GE(hits, rest);
  }

  static testing::TestIndex* index_;
};

testing::TestIndex* SearcherAllocationTest::index_ = nullptr;

TEST_F(SearcherAllocationTest, SearchesAllocateNothingPerHit) {
  const SearcherOptions scored;
  const SearcherOptions located{.Explain = false, .IncludeTermVectors = true, .Score = {}};
  struct Case {
    const char* name;
    std::function<std::unique_ptr<Searcher>()> build;
    size_t rest;
  };
  const Case cases[] = {
      {"term", [&] { return term("common", scored); }, 1000},
      {"term with locations", [&] { return term("common", located); }, 1000},
      {"conjunction",
       [&] {
         return testing::Built(NewConjunctionSearcher(reader(), terms({"even", "third"}, scored), scored));
       },
       150},
      {"conjunction with locations",
       [&] {
         return testing::Built(NewConjunctionSearcher(reader(), terms({"even", "third"}, located), located));
       },
       150},
      {"disjunction",
       [&] {
         return testing::Built(NewDisjunctionSearcher(reader(), terms({"even", "third"}, scored), 1, scored));
       },
       500},
      {"disjunction heap",
       [&] {
         return testing::Built(NewDisjunctionSearcher(
             reader(), terms({"even", "third", "odd", "a", "b", "c", "d", "e", "f", "g", "h"}, scored), 1, scored));
       },
       1000},
      {"phrase",
       [&] {
         return testing::Built(NewPhraseSearcher(reader(), {"third", "common"}, "body", scored));
       },
       300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The first search grows the buffers that the engine recycles between
    // readers of one term; the second is the one measured.
    testing::Drain(reader(), *c.build());
    expectNoAllocationPerHit(*c.build(), c.rest);
  }
}

}  // namespace
}  // namespace nimbo::search
