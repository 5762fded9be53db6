/*
 * Builds the disjunction for a set of children and holds the process-wide clause limit. The
 * factory first offers the group to the engine for a pre-combined list. It then enforces the
 * limit, clamps min to an int and picks the scan or heap form by child count. Last, it normalises
 * the children's weights.
 */
#include "search/searcher/disjunction_searcher.h"

#include <fmt/format.h>

#include <atomic>
#include <cmath>
#include <limits>

#include "search/searcher/composite_optimization.h"
#include "search/searcher/disjunction_heap_searcher.h"
#include "search/searcher/disjunction_slice_searcher.h"

namespace nimbo::search {

namespace {

// Zero means no limit. Relaxed ordering is used because only the value itself is shared.
std::atomic<size_t> maxClauseCount{0};

}  // namespace

void SetDisjunctionMaxClauseCount(size_t n) { maxClauseCount.store(n, std::memory_order_relaxed); }

size_t DisjunctionMaxClauseCount() { return maxClauseCount.load(std::memory_order_relaxed); }

Error TooManyClausesError(std::string_view field, size_t count, size_t limit) {
  return Error(fmt::format("TooManyClauses over field: `{}` [{} > maxClauseCount, which is set to {}]", field,
                           count, limit));
}

Result<std::unique_ptr<index::OptimizableContext>> DisjunctionSearcher::Optimize(
    std::string_view kind, std::unique_ptr<index::OptimizableContext> context) {
  // A single child can stand in for the disjunction, so it answers for it; with several children
  // the group declines.
  if (searchers_.size() == 1) {
    if (auto* optimizable = dynamic_cast<index::Optimizable*>(searchers_[0].get())) {
      return optimizable->Optimize(kind, std::move(context));
    }
  }
  return nullptr;
}

Result<std::unique_ptr<Searcher>> NewDisjunctionSearcher(index::IndexReader& reader,
                                                         std::vector<std::unique_ptr<Searcher>> searchers,
                                                         double min, const SearcherOptions& options,
                                                         bool applyClauseLimit) {
  // Only when no match is required: the combined searcher reports a min of
  // 0, and a boolean searcher reads its should clause's min from there.
  if (searchers.size() > 1 && min < 1 && !options.Scoring() && !options.IncludeTermVectors) {
    auto optimized = optimizeCompositeSearcher("disjunction:unadorned", reader, searchers, options);
    // An error or a group searcher is returned; null falls back to building the disjunction.
    if (!optimized || *optimized != nullptr) return optimized;
  }
  if (const size_t limit = DisjunctionMaxClauseCount();
      applyClauseLimit && limit != 0 && searchers.size() > limit) {
    // Refused with an empty field name, unlike the dictionary walk's error.
    return Fail(TooManyClausesError("", searchers.size(), limit));
  }
  // Truncated toward zero; a value beyond the int range (only a request
  // that skipped validation can carry one) is held at its edge rather than
  // converted with undefined behaviour.
  const int minimum = std::isnan(min) ? 0
                      : min >= static_cast<double>(std::numeric_limits<int>::max())
                          ? std::numeric_limits<int>::max()
                          : min <= static_cast<double>(std::numeric_limits<int>::min())
                              ? std::numeric_limits<int>::min()
                              : static_cast<int>(min);
  std::unique_ptr<DisjunctionSearcher> disjunction;
  // With the takeover at 10, ten children use the list scan and eleven use the heap.
  if (searchers.size() > DisjunctionHeapTakeover) {
    disjunction = std::make_unique<DisjunctionHeapSearcher>(std::move(searchers), minimum, options);
  } else {
    disjunction = std::make_unique<DisjunctionSliceSearcher>(std::move(searchers), minimum, options);
  }
  // The returned norm is not needed; the children keep it.
  SetQueryNormOfChildren(disjunction->Searchers());
  return disjunction;
}

}  // namespace nimbo::search
