/*
 * Intersects the children's hit streams by leapfrogging. One child holds the leading ID, and each
 * other child is advanced to it until all sit on the same document. That document is then scored
 * and every child is moved on. currs_ holds each child's current hit in the same order as
 * searchers_, and a null entry ends the conjunction. The first Next or Advance primes every child.
 */
#include "search/searcher/conjunction_searcher.h"

#include <algorithm>

#include "search/searcher/composite_optimization.h"

namespace nimbo::search {

ConjunctionSearcher::ConjunctionSearcher(SearcherList searchers, const SearcherOptions& options)
    : CompoundSearcher(std::move(searchers)), currs_(searchers_.size(), nullptr), scorer_(options) {}

// A destructor cannot report the close error, so it is dropped.
ConjunctionSearcher::~ConjunctionSearcher() { (void)Close(); }

Status ConjunctionSearcher::initSearchers(SearchContext& ctx) {
  for (size_t i = 0; i < searchers_.size(); ++i) {
    NIMBO_ASSIGN_OR_RETURN(currs_[i], searchers_[i]->Next(ctx));
  }
  initialized_ = true;
  return {};
}

Status ConjunctionSearcher::advanceChild(SearchContext& ctx, size_t i, std::string_view id) {
  // The old hit goes back to the pool before the child produces a new one, so each child holds at
  // most one pooled hit.
  ctx.DocumentMatchPool->Put(currs_[i]);
  currs_[i] = nullptr;
  NIMBO_ASSIGN_OR_RETURN(currs_[i], searchers_[i]->Advance(ctx, id));
  return {};
}

Result<DocumentMatch*> ConjunctionSearcher::Next(SearchContext& ctx) {
  if (!initialized_) NIMBO_RETURN_IF_ERROR(initSearchers(ctx));
  const size_t n = currs_.size();
  while (maxIDIdx_ < n && currs_[maxIDIdx_] != nullptr) {
    // A view of the leading hit's ID, which stays put while the others
    // catch up with it.
    std::string_view maxID = currs_[maxIDIdx_]->IndexInternalID;
    bool newLeader = false;
    for (size_t i = 0; i < n && !newLeader; ++i) {
      // An exhausted child means no further document can be in every child.
      if (currs_[i] == nullptr) return nullptr;
      if (i == maxIDIdx_) continue;
      const int cmp = index::Compare(currs_[i]->IndexInternalID, maxID);
      if (cmp == 0) continue;
      if (cmp > 0) {
        // The children before the new leader sat on the old one.
        maxIDIdx_ = i;
        maxID = currs_[i]->IndexInternalID;
        for (size_t j = 0; j < i; ++j) NIMBO_RETURN_IF_ERROR(advanceChild(ctx, j, maxID));
        newLeader = true;
      } else {
        NIMBO_RETURN_IF_ERROR(advanceChild(ctx, i, maxID));
        // Undoes the loop's increment so this child is compared with the leader again, since
        // Advance may have landed past it.
        --i;  // examine the advanced child again
      }
    }
    if (newLeader) continue;
    // Every child sits on maxID here. The scorer may hand back one of their hits as the result,
    // and that hit is then kept out of the pool.
    DocumentMatch* result = scorer_.Score(ctx, currs_);
    for (size_t i = 0; i < n; ++i) {
      if (currs_[i] != result) ctx.DocumentMatchPool->Put(currs_[i]);
      currs_[i] = nullptr;
      NIMBO_ASSIGN_OR_RETURN(currs_[i], searchers_[i]->Next(ctx));
    }
    return result;
  }
  return nullptr;
}

Result<DocumentMatch*> ConjunctionSearcher::Advance(SearchContext& ctx, std::string_view id) {
  if (!initialized_) NIMBO_RETURN_IF_ERROR(initSearchers(ctx));
  for (size_t i = 0; i < searchers_.size(); ++i) {
    // Only children below `id`, or without a hit, are moved.
    if (currs_[i] != nullptr && index::Compare(currs_[i]->IndexInternalID, id) >= 0) continue;
    NIMBO_RETURN_IF_ERROR(advanceChild(ctx, i, id));
  }
  return Next(ctx);
}

Result<std::unique_ptr<Searcher>> NewConjunctionSearcher(index::IndexReader& reader,
                                                         std::vector<std::unique_ptr<Searcher>> searchers,
                                                         const SearcherOptions& options) {
  // Stable, so children with equal counts keep the caller's order.
  std::stable_sort(searchers.begin(), searchers.end(),
                   [](const auto& a, const auto& b) { return a->Count() < b->Count(); });
  if (searchers.size() > 1 && !options.Scoring() && !options.IncludeTermVectors) {
    auto optimized = optimizeCompositeSearcher("conjunction:unadorned", reader, searchers, options);
    // An error or a searcher for the whole group is returned as is; null falls through to the next
    // form.
    if (!optimized || *optimized != nullptr) return optimized;
  }
  const bool several = searchers.size() > 1;
  auto conjunction = std::make_unique<ConjunctionSearcher>(std::move(searchers), options);
  SetQueryNormOfChildren(conjunction->Searchers());
  if (several) {
    auto optimized = optimizeCompositeSearcher("conjunction", reader, conjunction->Searchers(), options);
    if (!optimized || *optimized != nullptr) return optimized;
  }
  return conjunction;
}

}  // namespace nimbo::search
