/*
 * Merges many children's hit streams through a heap ordered by current ID. A child with a hit sits
 * in heap_ or, once popped for the smallest ID, in matchingCurrs_, where matching_ holds only its
 * hit for the scorer. Exhausted children are dropped from both. Next scores the matching set once
 * it reaches min_, moves those children on and pushes them back. Advance first returns the
 * matching set to the heap, then skips ahead.
 */
#include "search/searcher/disjunction_heap_searcher.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace nimbo::search {

namespace {

// std::*_heap keep the greatest entry first; this order makes it the one
// with the smallest ID. Only entries with a hit enter the heap.
struct LaterID {
  template <typename Entry>
  bool operator()(const Entry& a, const Entry& b) const {
    // Keys compare the IDs' first eight bytes; only equal keys need the full string comparison.
    if (a.key != b.key) return a.key > b.key;
    return a.curr->IndexInternalID > b.curr->IndexInternalID;
  }
};

uint64_t idKey(std::string_view id) {
  uint64_t key = 0;
  // An ID shorter than eight bytes leaves the low bytes zero: the bytes 01 02 give
  // 0x0102000000000000.
  std::memcpy(&key, id.data(), std::min<size_t>(id.size(), sizeof(key)));
  // The swap on little-endian hosts makes integer order follow the IDs' byte order.
  if constexpr (std::endian::native == std::endian::little) key = std::byteswap(key);
  return key;
}

}  // namespace

DisjunctionHeapSearcher::DisjunctionHeapSearcher(SearcherList searchers, int min, const SearcherOptions& options)
    : DisjunctionSearcher(std::move(searchers), min, options) {
  heap_.reserve(searchers_.size());
  matching_.reserve(searchers_.size());
  matchingCurrs_.reserve(searchers_.size());
}

DisjunctionHeapSearcher::~DisjunctionHeapSearcher() { (void)Close(); }

void DisjunctionHeapSearcher::push(SearcherCurr entry) {
  entry.key = idKey(entry.curr->IndexInternalID);
  heap_.push_back(entry);
  std::push_heap(heap_.begin(), heap_.end(), LaterID{});
}

DisjunctionHeapSearcher::SearcherCurr DisjunctionHeapSearcher::pop() {
  std::pop_heap(heap_.begin(), heap_.end(), LaterID{});
  const SearcherCurr entry = heap_.back();
  heap_.pop_back();
  return entry;
}

Status DisjunctionHeapSearcher::initSearchers(SearchContext& ctx) {
  for (const auto& searcher : searchers_) {
    NIMBO_ASSIGN_OR_RETURN(DocumentMatch* curr, searcher->Next(ctx));
    if (curr != nullptr) push({searcher.get(), curr});
  }
  updateMatches();
  initialized_ = true;
  return {};
}

void DisjunctionHeapSearcher::updateMatches() {
  matching_.clear();
  matchingCurrs_.clear();
  if (heap_.empty()) return;
  const SearcherCurr first = pop();
  matching_.push_back(first.curr);
  matchingCurrs_.push_back(first);
  while (!heap_.empty() && heap_.front().key == first.key &&
         heap_.front().curr->IndexInternalID == first.curr->IndexInternalID) {
    const SearcherCurr next = pop();
    matching_.push_back(next.curr);
    matchingCurrs_.push_back(next);
  }
}

Result<DocumentMatch*> DisjunctionHeapSearcher::Next(SearchContext& ctx) {
  if (!initialized_) NIMBO_RETURN_IF_ERROR(initSearchers(ctx));
  DocumentMatch* result = nullptr;
  while (result == nullptr && !matching_.empty()) {
    // A negative min counts as 0.
    if (matching_.size() >= static_cast<size_t>(std::max(min_, 0))) {
      result = scorer_.Score(ctx, matching_, matching_.size(), searchers_.size());
    }
    for (SearcherCurr& entry : matchingCurrs_) {
      // The hit the scorer returned goes to the caller, so it stays out of the pool.
      if (entry.curr != result) ctx.DocumentMatchPool->Put(entry.curr);
      entry.curr = nullptr;
      NIMBO_ASSIGN_OR_RETURN(entry.curr, entry.searcher->Next(ctx));
      if (entry.curr != nullptr) push(entry);
    }
    updateMatches();
  }
  return result;
}

Result<DocumentMatch*> DisjunctionHeapSearcher::Advance(SearchContext& ctx, std::string_view id) {
  if (!initialized_) NIMBO_RETURN_IF_ERROR(initSearchers(ctx));
  // The matching children were popped earlier and must rejoin the heap before skipping.
  for (const SearcherCurr& entry : matchingCurrs_) push(entry);
  matching_.clear();
  matchingCurrs_.clear();
  // matchingCurrs_ holds the advanced children until they go back.
  while (!heap_.empty() && index::Compare(heap_.front().curr->IndexInternalID, id) < 0) {
    SearcherCurr entry = pop();
    // Children below `id` give up their hit before advancing; an exhausted child is not put back.
    ctx.DocumentMatchPool->Put(entry.curr);
    NIMBO_ASSIGN_OR_RETURN(entry.curr, entry.searcher->Advance(ctx, id));
    if (entry.curr != nullptr) matchingCurrs_.push_back(entry);
  }
  for (const SearcherCurr& entry : matchingCurrs_) push(entry);
  matchingCurrs_.clear();
  updateMatches();
  return Next(ctx);
}

}  // namespace nimbo::search
