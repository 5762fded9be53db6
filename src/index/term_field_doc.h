#pragma once
// Records that term readers fill: one posting and its occurrences. A
// reader keeps one TermFieldDoc and refills it on every move, so that
// postings are read without allocating.

#include <cstdint>
#include <string>
#include <vector>

#include "index/index_internal_id.h"

namespace nimbo::index {

struct TermFieldVector {
  // The field of the occurrence; for a composite field, the field the
  // occurrence came from.
  std::string Field;
  std::vector<uint64_t> ArrayPositions;
  uint64_t Pos = 0;
  uint64_t Start = 0;
  uint64_t End = 0;

  uint64_t Size() const;
};

struct TermFieldDoc {
  std::string Term;
  IndexInternalID ID;
  uint64_t Freq = 0;
  double Norm = 0;
  std::vector<TermFieldVector> Vectors = {};

  // Clears every member but keeps the storage of Term, ID and Vectors.
  void Reset();
  uint64_t Size() const;
};

}  // namespace nimbo::index
