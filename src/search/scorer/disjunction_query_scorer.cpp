/*
 * Scores a disjunction match by summing the constituents through SumOfConstituents, then scaling
 * the sum by the fraction of children that matched. When explaining, the sum's explanation becomes
 * one child of a "product of:" node and the coord factor becomes the other.
 */
#include "search/scorer/disjunction_query_scorer.h"

#include <fmt/format.h>

#include "search/scorer/sum_of_constituents.h"

namespace nimbo::search {

DocumentMatch* DisjunctionQueryScorer::Score(SearchContext& /*ctx*/, std::span<DocumentMatch* const> constituents,
                                             size_t countMatch, size_t countTotal) const {
  DocumentMatch* result = SumOfConstituents(constituents, options_);
  const double raw = result->Score;
  // For example, 2 of 4 children matching give coord 0.5, so a sum of 3.0 becomes 1.5.
  const double coord = static_cast<double>(countMatch) / static_cast<double>(countTotal);
  result->Score = raw * coord;
  if (options_.Explain) {
    auto explanation = std::make_unique<Explanation>(Explanation{result->Score, "product of:", {}});
    explanation->Children.reserve(2);
    // SumOfConstituents always sets Expl when Explain is on, so this dereference has an
    // explanation to move.
    explanation->Children.push_back(std::move(*result->Expl));
    explanation->Children.push_back({coord, fmt::format("coord({}/{})", countMatch, countTotal), {}});
    result->Expl = std::move(explanation);
  }
  return result;
}

}  // namespace nimbo::search
