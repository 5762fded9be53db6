#pragma once
// A store for small pages: a list kept sorted best first, a new hit
// inserted by scanning from the worst end. For a handful of hits this
// beats a heap, and most new hits stop at the first comparison.

#include "search/collector/collector_store.h"

namespace nimbo::search {

class CollectStoreSlice final : public CollectorStore {
 public:
  // `compare` is borrowed and must outlive the store.
  CollectStoreSlice(size_t capacity, const HitCompare& compare);

  DocumentMatch* AddNotExceedingSize(DocumentMatch* hit, size_t size) override;
  Result<DocumentMatchCollection> Final(size_t skip, const Fixup& fixup) override;

 private:
  const HitCompare& compare_;
  DocumentMatchCollection hits_;
};

}  // namespace nimbo::search
