/*
 * Merges several FST iterators, each started at its first key. FindLowest scans them in input
 * order for the smallest current key and collects every input on it. Next advances only those
 * inputs, so each distinct term appears once.
 */
#include "plinth/v15/term_enumerator.h"

namespace nimbo::plinth::v15 {

TermEnumerator::TermEnumerator(const std::vector<const weft::FST*>& fsts) : fsts_(fsts), itrs_(fsts.size()) {
  for (size_t i = 0; i < fsts_.size(); ++i) {
    if (fsts_[i] != nullptr) itrs_[i].Reset(*fsts_[i], "", "", nullptr);
  }
}

void TermEnumerator::SeekToFirst() {
  if (Failed()) return;
  for (size_t i = 0; i < itrs_.size(); ++i) {
    if (fsts_[i] != nullptr) itrs_[i].SeekToFirst();
  }
  FindLowest();
}

void TermEnumerator::Next() {
  for (size_t i : low_) itrs_[i].Next();
  FindLowest();
}

void TermEnumerator::FindLowest() {
  low_.clear();
  for (size_t i = 0; i < itrs_.size(); ++i) {
    const weft::FSTIterator& it = itrs_[i];
    if (!it.Valid()) {
      if (!it.status()) {
        failed_input_ = i;
        return SetError(it.status().error());
      }
      continue;
    }
    const std::string_view key = it.key();
    // E.g. keys "b", "a", "a" on inputs 0, 1, 2 give the term "a" with inputs 1 and 2.
    if (low_.empty() || key < term_) {
      term_ = key;
      low_.assign(1, i);
    } else if (key == term_) {
      low_.push_back(i);
    }
  }
  SetValid(!low_.empty());
}

}  // namespace nimbo::plinth::v15
