#pragma once
// A forward cursor over the documents of a bitmap that reads them in
// blocks, so that stepping to the next document is an array read rather
// than a call into the bitmap library.
//
// Borrows the bitmap, which must outlive the cursor and stay unchanged.

#include <roaring/roaring.h>
#include <roaring/roaring.hh>

#include <algorithm>
#include <array>
#include <cstdint>

namespace nimbo::plinth::v15 {

class DocCursor {
 public:
  void Reset(const Roaring& bitmap) {
    roaring_init_iterator(&bitmap.roaring, &it_);
    Fill();
  }
  void Clear() {
    it_ = {};
    pos_ = len_ = 0;
  }

  bool Valid() const { return pos_ < len_; }
  // REQUIRES: Valid().
  uint32_t Current() const { return buf_[pos_]; }
  void Next() {
    if (++pos_ == len_) Fill();
  }
  // Moves to the first document at or after `target`; never backwards.
  void SeekAtLeast(uint32_t target) {
    if (!Valid() || Current() >= target) return;
    if (buf_[len_ - 1] >= target) {
      pos_ = static_cast<uint32_t>(std::lower_bound(buf_.begin() + pos_, buf_.begin() + len_, target) - buf_.begin());
      return;
    }
    // Everything buffered lies before the target: the library iterator
    // stands on the first unbuffered document.
    if (it_.has_value) roaring_move_uint32_iterator_equalorlarger(&it_, target);
    Fill();
  }

 private:
  static constexpr uint32_t kBlock = 256;

  void Fill() {
    pos_ = 0;
    len_ = it_.parent == nullptr ? 0 : roaring_read_uint32_iterator(&it_, buf_.data(), kBlock);
  }

  roaring_uint32_iterator_t it_{};
  std::array<uint32_t, kBlock> buf_;
  uint32_t pos_ = 0;
  uint32_t len_ = 0;
};

}  // namespace nimbo::plinth::v15
