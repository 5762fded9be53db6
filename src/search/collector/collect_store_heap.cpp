#include "search/collector/collect_store_heap.h"

#include <algorithm>

namespace nimbo::search {
namespace {

// The standard heap keeps its greatest element at the root; "greater"
// here means sorting later, so the root is the worst hit.
struct SortsBefore {
  const HitCompare& compare;
  bool operator()(const DocumentMatch* a, const DocumentMatch* b) const { return compare(*a, *b) < 0; }
};

}  // namespace

CollectStoreHeap::CollectStoreHeap(size_t capacity, const HitCompare& compare) : compare_(compare) {
  heap_.reserve(capacity);
}

DocumentMatch* CollectStoreHeap::popWorst() {
  std::pop_heap(heap_.begin(), heap_.end(), SortsBefore{compare_});
  DocumentMatch* worst = heap_.back();
  heap_.pop_back();
  return worst;
}

DocumentMatch* CollectStoreHeap::AddNotExceedingSize(DocumentMatch* hit, size_t size) {
  heap_.push_back(hit);
  std::push_heap(heap_.begin(), heap_.end(), SortsBefore{compare_});
  return heap_.size() > size ? popWorst() : nullptr;
}

Result<DocumentMatchCollection> CollectStoreHeap::Final(size_t skip, const Fixup& fixup) {
  DocumentMatchCollection page;
  if (heap_.size() > skip) {
    // Popping worst first fills the page from its end.
    page.resize(heap_.size() - skip);
    for (size_t slot = page.size(); slot > 0; --slot) {
      page[slot - 1] = popWorst();
      NIMBO_RETURN_IF_ERROR(fixup(*page[slot - 1]));
    }
  }
  // The best `skip` hits stay behind: they are not part of the page.
  heap_.clear();
  return page;
}

}  // namespace nimbo::search
