#pragma once
// Scores fragments by how many distinct terms of a field they hold.

#include "search/highlight/fragment.h"
#include "search/location.h"

namespace nimbo::search {

// Borrows the field's term map, which must outlive it.
class FragmentScorer {
 public:
  explicit FragmentScorer(const TermLocationMap& tlm) : tlm_(tlm) {}

  // Sets the fragment's score to the number of terms with at least one
  // occurrence of the fragment's array element wholly inside it; a term
  // found several times counts once.
  void Score(Fragment& fragment) const;

 private:
  const TermLocationMap& tlm_;
};

}  // namespace nimbo::search
