#pragma once
// Must / should / must-not: documents matching the must child (or, without
// one, the should child), not matching the must-not child, and matching
// the should child too when its Min() is above 0. Scored by the sum of the
// must and should hits. Any child may be absent; the searcher owns those
// present, and the index reader must outlive it. One search, one thread.

#include <array>
#include <memory>
#include <string>

#include "index/index_reader.h"
#include "search/scorer/conjunction_query_scorer.h"
#include "search/searcher.h"
#include "search/searcher_options.h"

namespace nimbo::search {

class BooleanSearcher final : public Searcher {
 public:
  BooleanSearcher(std::unique_ptr<Searcher> must, std::unique_ptr<Searcher> should,
                  std::unique_ptr<Searcher> mustNot, const SearcherOptions& options);
  ~BooleanSearcher() override;

  Result<DocumentMatch*> Advance(SearchContext& ctx, std::string_view id) override;
  // Must, should and must-not; the first error in that order.
  Status Close() override;
  // Must's and should's.
  uint64_t Count() const override;
  int DocumentMatchPoolSize() const override;
  int Min() const override { return 0; }
  Result<DocumentMatch*> Next(SearchContext& ctx) override;
  // To the must and should children.
  void SetQueryNorm(double norm) override;
  uint64_t Size() const override;
  // Must's and should's.
  double Weight() const override;

 private:
  Status initSearchers(SearchContext& ctx);
  // Moves the candidate-giving child (must, else should) on, returning its
  // hit to the pool unless it is `skip`, the hit just handed out.
  Status advanceNextMust(SearchContext& ctx, const DocumentMatch* skip);
  // The candidate is the must child's current ID, or without a must child
  // the should child's.
  void updateCurrentID();
  // Scores the must hit with, when `withShould`, the should hit; moves on.
  Result<DocumentMatch*> score(SearchContext& ctx, bool withShould);

  std::unique_ptr<Searcher> mustSearcher_;
  std::unique_ptr<Searcher> shouldSearcher_;
  std::unique_ptr<Searcher> mustNotSearcher_;
  DocumentMatch* currMust_ = nullptr;
  DocumentMatch* currShould_ = nullptr;
  DocumentMatch* currMustNot_ = nullptr;
  // A copy, so that it outlives the hit it came from.
  std::string currentID_;
  bool hasCandidate_ = false;
  ConjunctionQueryScorer scorer_;
  std::array<DocumentMatch*, 2> matches_{};
  bool initialized_ = false;
  bool done_ = false;
};

// Never fails. The query norm is computed over the must and should
// children.
std::unique_ptr<Searcher> NewBooleanSearcher(index::IndexReader& reader, std::unique_ptr<Searcher> must,
                                             std::unique_ptr<Searcher> should, std::unique_ptr<Searcher> mustNot,
                                             const SearcherOptions& options);

}  // namespace nimbo::search
