/*
 * Yields one stored document number as a bare posting at most once per SeekToFirst. Once it is
 * given out or skipped, consumed_ is set and DocNum1Hit reports nothing.
 */
#include "index/tessel/unadorned_postings_iterator_1hit.h"

#include "index/tessel/unadorned_posting.h"

namespace nimbo::tessel {

void UnadornedPostingsIterator1Hit::SeekToFirst() {
  consumed_ = false;
  SetValid(false);
  Seek(0);
}

void UnadornedPostingsIterator1Hit::Seek(uint64_t number) {
  // A target at or before the current posting leaves the iterator where it is.
  if (Valid() && posting_.Number() >= number) return;
  if (consumed_ || docNum_ < number) {
    consumed_ = true;
    return SetValid(false);
  }
  consumed_ = true;
  SetUnadornedPosting(posting_, docNum_);
  SetValid(true);
}

void UnadornedPostingsIterator1Hit::Next() { SetValid(false); }

const Roaring& UnadornedPostingsIterator1Hit::ActualBitmap() const {
  static const Roaring kNone;
  return kNone;
}

std::optional<uint64_t> UnadornedPostingsIterator1Hit::DocNum1Hit() const {
  if (consumed_) return std::nullopt;
  return docNum_;
}

}  // namespace nimbo::tessel
