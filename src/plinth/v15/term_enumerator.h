#pragma once
// Walks the dictionaries of several segments as one ascending stream of
// distinct terms, telling for each term which segments have it; follows
// the iteration protocol of util/iterator.h.
//
// Borrows the FSTs; not safe for concurrent use.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "util/iterator.h"
#include "weft/fst.h"
#include "weft/fst_iterator.h"

namespace nimbo::plinth::v15 {

class TermEnumerator : public IteratorState {
 public:
  // One input per FST, in order; a null FST is an input without terms.
  explicit TermEnumerator(const std::vector<const weft::FST*>& fsts);

  void SeekToFirst();
  // Moves every input on the current term to its next term.
  void Next();

  // REQUIRES: Valid(). The current term (a view of an input's key) and,
  // ascending, the inputs positioned on it with their values.
  std::string_view Term() const { return term_; }
  const std::vector<size_t>& Inputs() const { return low_; }
  uint64_t Value(size_t input) const { return itrs_[input].value(); }
  // After a failure: the input whose walk failed.
  size_t failed_input() const { return failed_input_; }

 private:
  // Makes the lowest key of the inputs the current term; fails the walk on
  // an input that failed.
  void FindLowest();

  std::vector<const weft::FST*> fsts_;
  std::vector<weft::FSTIterator> itrs_;
  std::string_view term_;
  std::vector<size_t> low_;
  size_t failed_input_ = 0;
};

static_assert(Iterator<TermEnumerator>);

}  // namespace nimbo::plinth::v15
