#include "search/searcher/levenshtein_distance.h"

#include <algorithm>
#include <cstdlib>

namespace nimbo::search {

BoundedDistance LevenshteinDistanceMaxReuseSlice(std::string_view a, std::string_view b, int max,
                                                 std::vector<int>& reuse) {
  const auto la = static_cast<int>(a.size());
  const auto lb = static_cast<int>(b.size());
  if (std::abs(la - lb) > max) return {max, true};
  if (reuse.size() < a.size() + 1) reuse.resize(a.size() + 1);
  int* d = reuse.data();
  for (int j = 0; j <= la; ++j) d[j] = j;
  for (int i = 1; i <= lb; ++i) {
    d[0] = i;
    // Column 0 counts too: every later row's cells are at least the row's
    // smallest value, so once it is past `max` so is the distance.
    int rowMin = std::min(max + 1, i);
    int diagonal = i - 1;
    for (int j = 1; j <= la; ++j) {
      const int above = d[j];
      d[j] = std::min({d[j - 1] + 1, above + 1, diagonal + (a[j - 1] == b[i - 1] ? 0 : 1)});
      diagonal = above;
      rowMin = std::min(rowMin, d[j]);
    }
    if (rowMin > max) return {max, true};
  }
  return {d[la], false};
}

}  // namespace nimbo::search
