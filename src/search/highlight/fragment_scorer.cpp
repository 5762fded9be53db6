/*
 * Scores a fragment against the field's term map, counting terms rather than occurrences.
 */
#include "search/highlight/fragment_scorer.h"

#include <algorithm>

namespace nimbo::search {

void FragmentScorer::Score(Fragment& fragment) const {
  uint64_t terms = 0;
  for (const auto& [term, locations] : tlm_) {
    // A term at bytes 3 to 7 counts for a fragment of 0 to 10; one at 8 to 12 does not.
    const bool inside = std::any_of(locations.begin(), locations.end(), [&](const Location& location) {
      return location.Start >= fragment.Start && location.End <= fragment.End &&
             CompareArrayPositions(location.ArrayPositions, fragment.ArrayPositions) == 0;
    });
    if (inside) ++terms;
  }
  fragment.Score = static_cast<double>(terms);
}

}  // namespace nimbo::search
