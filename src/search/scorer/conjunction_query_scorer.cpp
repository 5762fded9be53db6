/*
 * Scores a conjunction match by handing the constituents straight to SumOfConstituents; the
 * context is not used.
 */
#include "search/scorer/conjunction_query_scorer.h"

#include "search/scorer/sum_of_constituents.h"

namespace nimbo::search {

DocumentMatch* ConjunctionQueryScorer::Score(SearchContext& /*ctx*/,
                                             std::span<DocumentMatch* const> constituents) const {
  return SumOfConstituents(constituents, options_);
}

}  // namespace nimbo::search
