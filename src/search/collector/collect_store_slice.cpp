/*
 * Keeps hits in a vector sorted best first by the borrowed comparison, dropping the worst past the
 * size on each add and handing out the tail after `skip` at the end.
 */
#include "search/collector/collect_store_slice.h"

namespace nimbo::search {

CollectStoreSlice::CollectStoreSlice(size_t capacity, const HitCompare& compare) : compare_(compare) {
  hits_.reserve(capacity);
}

DocumentMatch* CollectStoreSlice::AddNotExceedingSize(DocumentMatch* hit, size_t size) {
  // A hit equal to some already held goes after them.
  size_t at = hits_.size();
  while (at > 0 && compare_(*hit, *hits_[at - 1]) < 0) --at;
  hits_.insert(hits_.begin() + static_cast<ptrdiff_t>(at), hit);
  if (hits_.size() <= size) return nullptr;
  DocumentMatch* worst = hits_.back();
  hits_.pop_back();
  return worst;
}

Result<DocumentMatchCollection> CollectStoreSlice::Final(size_t skip, const Fixup& fixup) {
  if (hits_.size() <= skip) {
    hits_.clear();
    return DocumentMatchCollection();
  }
  for (size_t i = skip; i < hits_.size(); ++i) NIMBO_RETURN_IF_ERROR(fixup(*hits_[i]));
  // Fixup runs before the erase, so on its first error every hit is still held.
  hits_.erase(hits_.begin(), hits_.begin() + static_cast<ptrdiff_t>(skip));
  return std::move(hits_);
}

}  // namespace nimbo::search
