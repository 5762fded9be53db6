/*
 * Flattens a field's per-term occurrence map into one list sorted by array element, then byte
 * offset. It then folds overlapping occurrences together and finds the run that belongs to one
 * array element by binary search. OrderTermLocations must run first: MergeOverlapping compares
 * only neighbours, and LocationsOfElement's equal_range relies on the same CompareArrayPositions
 * order.
 */
#include "search/highlight/term_location.h"

#include <algorithm>
#include <tuple>

namespace nimbo::search {

bool TermLocation::Overlaps(const TermLocation& other) const {
  // Offsets from different array elements are never compared, so such locations never merge, even
  // when their offsets coincide.
  if (CompareArrayPositions(ArrayPositions, other.ArrayPositions) != 0) return false;
  // The ranges are half-open: [0,3) and [3,5) only touch, since 3 < 3 is false, while [0,3) and
  // [2,5) overlap.
  return (Start >= other.Start && Start < other.End) || (other.Start >= Start && other.Start < End);
}

void OrderTermLocations(const TermLocationMap& terms, TermLocations& out) {
  out.clear();
  for (const auto& [term, locations] : terms) {
    for (const Location& location : locations) {
      out.push_back({.Term = term,
                     .ArrayPositions = location.ArrayPositions,
                     .Pos = location.Pos,
                     .Start = location.Start,
                     .End = location.End});
    }
  }
  // Sorting by array positions first keeps each element's locations contiguous, which
  // LocationsOfElement needs. Ties on start break by end, then term, so equal input always gives
  // the same order.
  std::sort(out.begin(), out.end(), [](const TermLocation& a, const TermLocation& b) {
    if (const int c = CompareArrayPositions(a.ArrayPositions, b.ArrayPositions); c != 0) return c < 0;
    return std::tie(a.Start, a.End, a.Term) < std::tie(b.Start, b.End, b.Term);
  });
}

void MergeOverlapping(TermLocations& locations) {
  size_t kept = 0;
  for (size_t i = 0; i < locations.size(); ++i) {
    // This compares with the last kept location, not the previous input one. So [0,5), [2,4),
    // [4,8) fold into one [0,8): the second lies inside the first, and the kept end 5 still covers
    // start 4.
    if (kept > 0 && locations[kept - 1].Overlaps(locations[i])) {
      TermLocation& into = locations[kept - 1];
      // std::max keeps the old end when the folded location lies wholly inside the kept one.
      into.End = std::max(into.End, locations[i].End);
      continue;
    }
    locations[kept++] = locations[i];
  }
  locations.resize(kept);
}

std::span<const TermLocation> LocationsOfElement(std::span<const TermLocation> sorted,
                                                 std::span<const uint64_t> arrayPositions) {
  struct ByArrayPositions {
    bool operator()(const TermLocation& a, std::span<const uint64_t> b) const {
      return CompareArrayPositions(a.ArrayPositions, b) < 0;
    }
    bool operator()(std::span<const uint64_t> a, const TermLocation& b) const {
      return CompareArrayPositions(a, b.ArrayPositions) < 0;
    }
  };
  // The comparator takes both argument orders, since equal_range compares the key on either side.
  // An element with no locations gives an empty span.
  const auto [first, last] = std::equal_range(sorted.begin(), sorted.end(), arrayPositions, ByArrayPositions{});
  return {first, last};
}

}  // namespace nimbo::search
