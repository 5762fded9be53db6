/*
 * Estimates the context's memory: the struct, the pool object, two pointer-sized references and
 * the hits free in the pool.
 */
#include "search/search_context.h"

namespace nimbo::search {

uint64_t SearchContext::Size() const {
  constexpr uint64_t kReference = 8;
  uint64_t size = sizeof(SearchContext) + sizeof(search::DocumentMatchPool) + 2 * kReference;
  if (DocumentMatchPool != nullptr) size += DocumentMatchPool->AvailableSize();
  return size;
}

}  // namespace nimbo::search
