/*
 * Answers case-insensitive matching queries from one table, built on first use. Each code point is
 * folded once, and code points are grouped by fold target into orbits. A sorted member list maps
 * each character to its orbit, so both functions find it with a binary search. AppendFoldOrbit
 * gives the rest of one character's orbit; AddFoldedRanges gives whole orbits for every member
 * that lies inside the given ranges.
 */
#include "weft/regexp/case_fold.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <utility>

namespace nimbo::weft::regexp {

namespace {

// Every character that has case variants, sorted, with the id of its orbit;
// and the orbits themselves. Built once from the Unicode data and never
// changed afterwards.
struct FoldTable {
  std::vector<std::pair<char32_t, uint32_t>> members;
  std::vector<std::vector<char32_t>> orbits;

  FoldTable() {
    std::vector<std::pair<char32_t, char32_t>> folded;  // (fold target, c)
    // Keeps only code points whose fold differs from themselves; the fold targets join their
    // orbits below.
    for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
      UChar32 f = u_foldCase(c, U_FOLD_CASE_DEFAULT);
      if (f != c) folded.emplace_back(f, c);
    }
    // Sorting by fold target puts each orbit's members side by side. The target itself is added to
    // its orbit, since it folds to itself and was never recorded.
    std::sort(folded.begin(), folded.end());
    for (size_t i = 0; i < folded.size();) {
      std::vector<char32_t> orbit = {folded[i].first};
      size_t j = i;
      for (; j < folded.size() && folded[j].first == folded[i].first; ++j) orbit.push_back(folded[j].second);
      std::sort(orbit.begin(), orbit.end());
      orbit.erase(std::unique(orbit.begin(), orbit.end()), orbit.end());
      for (char32_t m : orbit) members.emplace_back(m, static_cast<uint32_t>(orbits.size()));
      orbits.push_back(std::move(orbit));
      i = j;
    }
    std::sort(members.begin(), members.end());
  }
};

const FoldTable& Table() {
  // A function-local static: built on the first call, and initialised only once even when first
  // calls happen at the same time.
  static const FoldTable table;
  return table;
}

}  // namespace

void AppendFoldOrbit(char32_t c, std::vector<char32_t>& out) {
  const FoldTable& t = Table();
  auto it = std::lower_bound(t.members.begin(), t.members.end(), std::make_pair(c, uint32_t{0}));
  if (it == t.members.end() || it->first != c) return;
  for (char32_t m : t.orbits[it->second]) {
    if (m != c) out.push_back(m);
  }
}

void AddFoldedRanges(std::vector<char32_t>& ranges) {
  const FoldTable& t = Table();
  const size_t n = ranges.size();
  std::vector<char32_t> extra;
  for (size_t i = 0; i + 1 < n; i += 2) {
    auto it = std::lower_bound(t.members.begin(), t.members.end(), std::make_pair(ranges[i], uint32_t{0}));
    // Every member whose code point lies in [lo, hi] adds its whole orbit, including characters
    // already inside the range.
    for (; it != t.members.end() && it->first <= ranges[i + 1]; ++it) {
      for (char32_t m : t.orbits[it->second]) extra.push_back(m);
    }
  }
  // Each orbit member becomes a one-character range (m, m).
  for (char32_t m : extra) {
    ranges.push_back(m);
    ranges.push_back(m);
  }
}

}  // namespace nimbo::weft::regexp
