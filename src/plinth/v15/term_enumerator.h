#pragma once
// Walks the dictionaries of several segments as one ascending stream of
// distinct terms, telling for each term which segments have it.
//
// Borrows the FSTs; not safe for concurrent use.

#include <cstddef>
#include <string>
#include <vector>

#include "util/error.h"
#include "weft/fst.h"
#include "weft/fst_iterator.h"

namespace nimbo::plinth::v15 {

class TermEnumerator {
 public:
  // One iterator per FST, in input order.
  static Result<TermEnumerator> Create(const std::vector<const weft::FST*>& fsts);

  bool Done() const { return done_; }
  // The current term and, ascending, the inputs positioned on it with
  // their values. REQUIRES: !Done().
  const std::string& Term() const { return term_; }
  const std::vector<size_t>& Inputs() const { return low_; }
  uint64_t Value(size_t input) const { return values_[input]; }

  // Moves every input on the current term to its next term.
  Status Next();

 private:
  void FindLowest();

  std::vector<weft::FSTIterator> itrs_;
  std::vector<bool> live_;
  std::vector<uint64_t> values_;
  std::string term_;
  std::vector<size_t> low_;
  bool done_ = true;
};

}  // namespace nimbo::plinth::v15
