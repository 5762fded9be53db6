#pragma once
// A list that keeps the elements it has held: Clear() sets the length to
// zero but keeps every element, so that a later Add() hands back a slot
// whose own buffers (strings, vectors) have already grown. Hits recycled
// through a search reuse their location records this way instead of
// allocating them again for every hit.

#include <cstddef>
#include <vector>

namespace nimbo::search {

template <typename T>
class ReusableList {
 public:
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T& operator[](size_t i) { return items_[i]; }
  const T& operator[](size_t i) const { return items_[i]; }
  T* begin() { return items_.data(); }
  T* end() { return items_.data() + size_; }
  const T* begin() const { return items_.data(); }
  const T* end() const { return items_.data() + size_; }

  // The next slot, holding whatever an earlier element left in it; the
  // caller overwrites every member it uses.
  T& Add() {
    if (size_ == items_.size()) items_.emplace_back();
    return items_[size_++];
  }
  // Room for `n` elements in all without growing the storage again.
  void Reserve(size_t n) { items_.reserve(n); }
  void Clear() { size_ = 0; }
  // Slots kept, including those beyond size().
  size_t slots() const { return items_.size(); }

 private:
  std::vector<T> items_;
  size_t size_ = 0;
};

}  // namespace nimbo::search
