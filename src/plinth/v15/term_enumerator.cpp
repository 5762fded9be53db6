#include "plinth/v15/term_enumerator.h"

#include <utility>

#include "weft/errors.h"

namespace nimbo::plinth::v15 {

Result<TermEnumerator> TermEnumerator::Create(const std::vector<const weft::FST*>& fsts) {
  TermEnumerator e;
  e.itrs_.resize(fsts.size());
  e.live_.assign(fsts.size(), false);
  e.values_.assign(fsts.size(), 0);
  for (size_t i = 0; i < fsts.size(); ++i) {
    if (fsts[i] == nullptr) continue;
    auto s = e.itrs_[i].Reset(*fsts[i], "", "", nullptr);
    if (!s) {
      if (weft::IsIteratorDone(s.error())) continue;
      return Fail(std::move(s).error());
    }
    e.live_[i] = true;
  }
  e.FindLowest();
  return e;
}

void TermEnumerator::FindLowest() {
  low_.clear();
  for (size_t i = 0; i < itrs_.size(); ++i) {
    if (!live_[i]) continue;
    auto [key, value] = itrs_[i].Current();
    if (low_.empty() || key < term_) {
      term_.assign(key);
      low_.assign(1, i);
    } else if (key == term_) {
      low_.push_back(i);
    }
    values_[i] = value;
  }
  done_ = low_.empty();
}

Status TermEnumerator::Next() {
  for (size_t i : low_) {
    auto s = itrs_[i].Next();
    if (!s) {
      if (!weft::IsIteratorDone(s.error())) return Fail(std::move(s).error());
      live_[i] = false;
    }
  }
  FindLowest();
  return {};
}

}  // namespace nimbo::plinth::v15
