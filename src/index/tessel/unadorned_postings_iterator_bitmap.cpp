/*
 * Walks an owned roaring bitmap with a DocCursor and turns each document the cursor lands on into
 * a bare posting. Every move ends in settle, which copies the cursor's validity and current
 * document into the iterator.
 */
#include "index/tessel/unadorned_postings_iterator_bitmap.h"

#include <limits>
#include <utility>

#include "index/tessel/unadorned_posting.h"

namespace nimbo::tessel {

UnadornedPostingsIteratorBitmap::UnadornedPostingsIteratorBitmap(Roaring actual) : actualBM_(std::move(actual)) {
  // The cursor reads actualBM_ itself, so it is reset only after the bitmap has been moved into
  // place.
  actual_.Reset(actualBM_);
}

void UnadornedPostingsIteratorBitmap::SeekToFirst() {
  actual_.SeekToFirst();
  settle();
}

void UnadornedPostingsIteratorBitmap::Seek(uint64_t number) {
  // Local numbers are 32-bit: a larger target is past every document.
  if (number > std::numeric_limits<uint32_t>::max()) return SetValid(false);
  actual_.Seek(static_cast<uint32_t>(number));
  settle();
}

void UnadornedPostingsIteratorBitmap::Next() {
  actual_.Next();
  settle();
}

void UnadornedPostingsIteratorBitmap::settle() {
  if (!actual_.Valid()) return SetValid(false);
  SetUnadornedPosting(posting_, actual_.doc());
  SetValid(true);
}

// Counts the bitmap's serialized size in bytes on top of the object itself.
uint64_t UnadornedPostingsIteratorBitmap::Size() const { return sizeof(*this) + actualBM_.getSizeInBytes(); }

void UnadornedPostingsIteratorBitmap::ReplaceActual(Roaring actual) {
  actualBM_ = std::move(actual);
  // The cursor must be pointed at the replacement bitmap, or it would keep walking the old
  // contents.
  actual_.Reset(actualBM_);
  ClearState();
}

}  // namespace nimbo::tessel
