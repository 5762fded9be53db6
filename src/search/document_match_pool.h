#pragma once
// The hits of one search. Made once with as many hits as the collector and
// the searcher tree can hold at a time, so that a search allocates its hits
// up front and recycles them: searchers take hits with Get() and give back
// the ones they drop with Put(). The pool owns every hit it ever handed
// out, including those made later by TooSmall; they live as long as the
// pool. Used by one search on one thread.

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "search/document_match.h"

namespace nimbo::search {

class DocumentMatchPool {
 public:
  // Called when no hit is free; returns a hit owned by the pool. The
  // default makes a new empty hit (NewHit()).
  using TooSmallFn = std::function<DocumentMatch*(DocumentMatchPool&)>;

  // `size` hits made at once, each with room for `sortSize` sort values.
  DocumentMatchPool(size_t size, size_t sortSize);
  DocumentMatchPool(const DocumentMatchPool&) = delete;
  DocumentMatchPool& operator=(const DocumentMatchPool&) = delete;

  // The most recently freed hit, or TooSmall's when none is free.
  DocumentMatch* Get();
  // Resets the hit and makes it free again; null is ignored.
  void Put(DocumentMatch* hit);

  // A new empty hit owned by the pool (not put on the free list).
  DocumentMatch* NewHit();

  void SetTooSmall(TooSmallFn fn) { tooSmall_ = std::move(fn); }

  // Hits currently free.
  size_t Available() const { return avail_.size(); }
  // Memory estimate of the free hits.
  uint64_t AvailableSize() const;

 private:
  // A deque keeps the addresses of hits stable as it grows.
  std::deque<DocumentMatch> hits_;
  std::vector<DocumentMatch*> avail_;
  size_t sortSize_;
  TooSmallFn tooSmall_;
};

}  // namespace nimbo::search
