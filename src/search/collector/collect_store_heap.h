#pragma once
// A store for larger pages: a binary heap whose root is the worst hit
// held, so that a hit pushing the store over its size costs a logarithmic
// number of comparisons and the worst leaves first.

#include "search/collector/collector_store.h"

namespace nimbo::search {

class CollectStoreHeap final : public CollectorStore {
 public:
  // `compare` is borrowed and must outlive the store.
  CollectStoreHeap(size_t capacity, const HitCompare& compare);

  DocumentMatch* AddNotExceedingSize(DocumentMatch* hit, size_t size) override;
  Result<DocumentMatchCollection> Final(size_t skip, const Fixup& fixup) override;

 private:
  // Removes and returns the root.
  DocumentMatch* popWorst();

  const HitCompare& compare_;
  DocumentMatchCollection heap_;
};

}  // namespace nimbo::search
