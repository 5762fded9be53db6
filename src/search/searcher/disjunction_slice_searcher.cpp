/*
 * The disjunction for few children. currs_ holds each child's current hit by index. Each step
 * scans all of them and gathers those on the smallest ID into matching_, with their indices in
 * matchingIdxs_. Next scores that set once it reaches min_ and moves only those children on.
 * Advance moves every child below the target, then calls Next.
 */
#include "search/searcher/disjunction_slice_searcher.h"

#include <algorithm>

namespace nimbo::search {

namespace {

SearcherList byDescendingCount(SearcherList searchers) {
  // Children with the most hits come first; the sort is stable, so ties keep the caller's order.
  std::stable_sort(searchers.begin(), searchers.end(),
                   [](const auto& a, const auto& b) { return a->Count() > b->Count(); });
  return searchers;
}

}  // namespace

DisjunctionSliceSearcher::DisjunctionSliceSearcher(SearcherList searchers, int min, const SearcherOptions& options)
    : DisjunctionSearcher(byDescendingCount(std::move(searchers)), min, options),
      currs_(searchers_.size(), nullptr) {
  matching_.reserve(searchers_.size());
  matchingIdxs_.reserve(searchers_.size());
}

DisjunctionSliceSearcher::~DisjunctionSliceSearcher() { (void)Close(); }

Status DisjunctionSliceSearcher::initSearchers(SearchContext& ctx) {
  for (size_t i = 0; i < searchers_.size(); ++i) {
    NIMBO_ASSIGN_OR_RETURN(currs_[i], searchers_[i]->Next(ctx));
  }
  updateMatches();
  initialized_ = true;
  return {};
}

void DisjunctionSliceSearcher::updateMatches() {
  matching_.clear();
  matchingIdxs_.clear();
  for (size_t i = 0; i < currs_.size(); ++i) {
    DocumentMatch* curr = currs_[i];
    if (curr == nullptr) continue;
    if (!matching_.empty()) {
      const int cmp = index::Compare(curr->IndexInternalID, matching_.front()->IndexInternalID);
      // A larger ID is skipped and a smaller one restarts the set, so the scan ends with every
      // child on the minimum. For example, IDs b, a, a give children 1 and 2.
      if (cmp > 0) continue;
      if (cmp < 0) {
        matching_.clear();
        matchingIdxs_.clear();
      }
    }
    matching_.push_back(curr);
    matchingIdxs_.push_back(i);
  }
}

Result<DocumentMatch*> DisjunctionSliceSearcher::Next(SearchContext& ctx) {
  if (!initialized_) NIMBO_RETURN_IF_ERROR(initSearchers(ctx));
  DocumentMatch* result = nullptr;
  while (result == nullptr && !matching_.empty()) {
    if (matching_.size() >= static_cast<size_t>(std::max(min_, 0))) {
      result = scorer_.Score(ctx, matching_, matching_.size(), searchers_.size());
    }
    for (const size_t i : matchingIdxs_) {
      // The scored result goes to the caller; the other hits return to the pool.
      if (currs_[i] != result) ctx.DocumentMatchPool->Put(currs_[i]);
      currs_[i] = nullptr;
      NIMBO_ASSIGN_OR_RETURN(currs_[i], searchers_[i]->Next(ctx));
    }
    updateMatches();
  }
  return result;
}

Result<DocumentMatch*> DisjunctionSliceSearcher::Advance(SearchContext& ctx, std::string_view id) {
  if (!initialized_) NIMBO_RETURN_IF_ERROR(initSearchers(ctx));
  for (size_t i = 0; i < searchers_.size(); ++i) {
    if (currs_[i] != nullptr) {
      // Children already at or past `id` keep their hit; exhausted children (null) are asked to
      // advance again.
      if (index::Compare(currs_[i]->IndexInternalID, id) >= 0) continue;
      ctx.DocumentMatchPool->Put(currs_[i]);
      currs_[i] = nullptr;
    }
    NIMBO_ASSIGN_OR_RETURN(currs_[i], searchers_[i]->Advance(ctx, id));
  }
  updateMatches();
  return Next(ctx);
}

}  // namespace nimbo::search
