/*
 * Keeps every hit in a deque that owns them, plus a stack of free pointers. Get pops the most
 * recently freed hit or falls back to tooSmall_. Put resets a hit and pushes it back.
 */
#include "search/document_match_pool.h"

namespace nimbo::search {

DocumentMatchPool::DocumentMatchPool(size_t size, size_t sortSize) : sortSize_(sortSize) {
  avail_.reserve(size);
  for (size_t i = 0; i < size; ++i) avail_.push_back(NewHit());
  // A hit made on demand is not on the free list. It joins it only once it is Put.
  tooSmall_ = [](DocumentMatchPool& pool) { return pool.NewHit(); };
}

DocumentMatch* DocumentMatchPool::NewHit() {
  DocumentMatch& hit = hits_.emplace_back();
  hit.Sort.reserve(sortSize_);
  return &hit;
}

DocumentMatch* DocumentMatchPool::Get() {
  if (avail_.empty()) return tooSmall_(*this);
  DocumentMatch* hit = avail_.back();
  avail_.pop_back();
  return hit;
}

void DocumentMatchPool::Put(DocumentMatch* hit) {
  if (hit == nullptr) return;
  hit->Reset();
  avail_.push_back(hit);
}

uint64_t DocumentMatchPool::AvailableSize() const {
  uint64_t size = 0;
  for (const DocumentMatch* hit : avail_) size += hit->Size();
  return size;
}

}  // namespace nimbo::search
