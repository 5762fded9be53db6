#pragma once
// Documents that every child matches, scored by the sum of the children's
// scores. The rarest child (fewest matches) drives the skipping. Owns its
// children; the index reader must outlive it. One search, one thread.

#include <memory>
#include <string>
#include <vector>

#include "index/index_reader.h"
#include "search/scorer/conjunction_query_scorer.h"
#include "search/searcher/compound_searcher.h"
#include "search/searcher_options.h"
#include "util/error.h"

namespace nimbo::search {

class ConjunctionSearcher final : public CompoundSearcher {
 public:
  // REQUIRES: `searchers` sorted by ascending Count().
  ConjunctionSearcher(SearcherList searchers, const SearcherOptions& options);
  ~ConjunctionSearcher() override;

  Result<DocumentMatch*> Advance(SearchContext& ctx, std::string_view id) override;
  int Min() const override { return 0; }
  Result<DocumentMatch*> Next(SearchContext& ctx) override;

 private:
  Status initSearchers(SearchContext& ctx);
  // Returns child i's current hit to the pool and moves it to `id`.
  Status advanceChild(SearchContext& ctx, size_t i, std::string_view id);

  std::vector<DocumentMatch*> currs_;
  // The child whose current hit has the largest ID seen so far.
  size_t maxIDIdx_ = 0;
  ConjunctionQueryScorer scorer_;
  bool initialized_ = false;
};

// Sorts the children by ascending Count(). Without scoring or locations
// the engine may answer the whole group with one postings list; otherwise
// it may narrow the children's postings to what they have in common.
Result<std::unique_ptr<Searcher>> NewConjunctionSearcher(index::IndexReader& reader,
                                                         std::vector<std::unique_ptr<Searcher>> searchers,
                                                         const SearcherOptions& options);

}  // namespace nimbo::search
