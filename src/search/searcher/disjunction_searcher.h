#pragma once
// Documents that at least `min` children match, scored by the sum of the
// matching children's scores times the share of children that matched.
// Up to DisjunctionHeapTakeover children the current hits are scanned as
// a list; beyond that they are kept in a heap. Owns its children; the
// index reader must outlive it. One search, one thread.

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "index/index_reader.h"
#include "index/term_field_reader.h"
#include "search/scorer/disjunction_query_scorer.h"
#include "search/searcher/compound_searcher.h"
#include "search/searcher_options.h"
#include "util/error.h"

namespace nimbo::search {

// More children than this use the heap form.
inline constexpr size_t DisjunctionHeapTakeover = 10;

// The most clauses a disjunction may have (0: no limit). Process-wide;
// safe to change while searches run (each construction reads it once).
void SetDisjunctionMaxClauseCount(size_t n);
size_t DisjunctionMaxClauseCount();
// The failure for `count` clauses over `field` beyond a limit of `limit`.
Error TooManyClausesError(std::string_view field, size_t count, size_t limit);

// What both forms share: the children, `min` and the scorer.
class DisjunctionSearcher : public CompoundSearcher, public index::Optimizable {
 public:
  int Min() const override { return min_; }

  // Forwarded only when there is exactly one child and it takes part in
  // group optimisations; otherwise no context.
  Result<std::unique_ptr<index::OptimizableContext>> Optimize(
      std::string_view kind, std::unique_ptr<index::OptimizableContext> context) override;

 protected:
  DisjunctionSearcher(SearcherList searchers, int min, const SearcherOptions& options)
      : CompoundSearcher(std::move(searchers)), scorer_(options), min_(min) {}

  DisjunctionQueryScorer scorer_;
  int min_;
};

// Without scoring or locations and with `min` at most 1, the engine may
// answer the whole group with one postings list. With `applyClauseLimit`
// more children than DisjunctionMaxClauseCount() (when not 0) are refused.
Result<std::unique_ptr<Searcher>> NewDisjunctionSearcher(index::IndexReader& reader,
                                                         std::vector<std::unique_ptr<Searcher>> searchers,
                                                         double min, const SearcherOptions& options,
                                                         bool applyClauseLimit = true);

}  // namespace nimbo::search
