/*
 * Merges one document's hits from several children into the first hit. Its score becomes the sum,
 * and its explanation becomes a "sum of:" node when Explain is on or is cleared otherwise. The
 * other hits' locations are merged into it.
 */
#include "search/scorer/sum_of_constituents.h"

#include <utility>

namespace nimbo::search {

DocumentMatch* SumOfConstituents(std::span<DocumentMatch* const> constituents, const SearcherOptions& options) {
  DocumentMatch* result = constituents.front();
  double sum = 0;
  for (const DocumentMatch* hit : constituents) sum += hit->Score;
  if (options.Explain) {
    auto explanation = std::make_unique<Explanation>(Explanation{sum, "sum of:", {}});
    explanation->Children.reserve(constituents.size());
    // The first hit's explanation is moved because result->Expl is replaced just below. The others
    // are copied because those hits stay with their searchers.
    if (result->Expl) explanation->Children.push_back(std::move(*result->Expl));
    for (const DocumentMatch* hit : constituents.subspan(1)) {
      if (hit->Expl) explanation->Children.push_back(*hit->Expl);
    }
    result->Expl = std::move(explanation);
  } else {
    result->Expl.reset();
  }
  result->Score = sum;
  // The first hit's own locations are already in place, so only the rest are merged in.
  MergeFieldTermLocations(result->FieldTermLocations, constituents.subspan(1));
  return result;
}

}  // namespace nimbo::search
