#pragma once
// The disjunction for few children: the children's current hits sit in a
// list, scanned for the smallest ID. Children are kept by descending
// Count(). Built by NewDisjunctionSearcher.

#include <vector>

#include "search/searcher/disjunction_searcher.h"

namespace nimbo::search {

class DisjunctionSliceSearcher final : public DisjunctionSearcher {
 public:
  DisjunctionSliceSearcher(SearcherList searchers, int min, const SearcherOptions& options);
  ~DisjunctionSliceSearcher() override;

  Result<DocumentMatch*> Advance(SearchContext& ctx, std::string_view id) override;
  Result<DocumentMatch*> Next(SearchContext& ctx) override;

 private:
  Status initSearchers(SearchContext& ctx);
  // The current hits on the smallest ID, in child order.
  void updateMatches();

  std::vector<DocumentMatch*> currs_;
  std::vector<DocumentMatch*> matching_;
  std::vector<size_t> matchingIdxs_;
  bool initialized_ = false;
};

}  // namespace nimbo::search
