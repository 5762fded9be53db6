#pragma once
// A forward cursor over the documents of a bitmap that reads them in
// blocks, so that stepping to the next document is an array read rather
// than a call into the bitmap library. Follows the iteration protocol of
// util/iterator.h; reading a bitmap in memory cannot fail.
//
// Borrows the bitmap, which must outlive the cursor and stay unchanged.

#include <roaring/roaring.h>
#include <roaring/roaring.hh>

#include <algorithm>
#include <array>
#include <cstdint>

#include "util/error.h"
#include "util/iterator.h"

namespace nimbo::plinth::v15 {

class DocCursor {
 public:
  // Starts over on `bitmap`, standing nowhere.
  void Reset(const Roaring& bitmap) {
    bitmap_ = &bitmap.roaring;
    it_ = {};
    pos_ = len_ = 0;
  }
  // Forgets the bitmap: the cursor has no documents.
  void Clear() {
    bitmap_ = nullptr;
    it_ = {};
    pos_ = len_ = 0;
  }

  bool Valid() const { return pos_ < len_; }
  const Status& status() const { return NoIterationError(); }

  // Moves to the bitmap's first document (back to it, too).
  void SeekToFirst() {
    if (bitmap_ == nullptr) return;
    roaring_init_iterator(bitmap_, &it_);
    Fill();
  }
  // REQUIRES: Valid().
  void Next() {
    if (++pos_ == len_) Fill();
  }
  // Moves to the first document at or after `target`; never backwards.
  void Seek(uint32_t target) {
    if (it_.parent == nullptr) SeekToFirst();  // the first move
    if (!Valid() || doc() >= target) return;
    if (buf_[len_ - 1] >= target) {
      pos_ = static_cast<uint32_t>(std::lower_bound(buf_.begin() + pos_, buf_.begin() + len_, target) - buf_.begin());
      return;
    }
    // Everything buffered lies before the target: the library iterator
    // stands on the first unbuffered document.
    if (it_.has_value) roaring_move_uint32_iterator_equalorlarger(&it_, target);
    Fill();
  }

  // REQUIRES: Valid().
  uint32_t doc() const { return buf_[pos_]; }

 private:
  static constexpr uint32_t kBlock = 256;

  void Fill() {
    pos_ = 0;
    len_ = it_.parent == nullptr ? 0 : roaring_read_uint32_iterator(&it_, buf_.data(), kBlock);
  }

  const roaring_bitmap_t* bitmap_ = nullptr;
  roaring_uint32_iterator_t it_{};
  std::array<uint32_t, kBlock> buf_;
  uint32_t pos_ = 0;
  uint32_t len_ = 0;
};

static_assert(SeekableIterator<DocCursor, uint32_t>);

}  // namespace nimbo::plinth::v15
