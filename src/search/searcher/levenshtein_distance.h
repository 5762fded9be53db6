#pragma once
// Byte-level edit distance (single-byte insertions, deletions and
// substitutions) that gives up as soon as it must exceed a bound: the
// test a fuzzy search applies to each candidate term when the engine
// cannot walk its dictionary with an automaton.

#include <string_view>
#include <vector>

namespace nimbo::search {

struct BoundedDistance {
  // The distance, or `max` when exceeded.
  int distance = 0;
  bool exceeded = false;
};

// The distance between `a` and `b` unless it exceeds `max`. `reuse` is the
// row buffer, grown as needed and kept by the caller across candidates so
// that a run over many terms allocates once.
BoundedDistance LevenshteinDistanceMaxReuseSlice(std::string_view a, std::string_view b, int max,
                                                 std::vector<int>& reuse);

}  // namespace nimbo::search
