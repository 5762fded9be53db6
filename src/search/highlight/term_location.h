#pragma once
// A hit's term occurrences in one field, flattened into one sorted list:
// the order the fragmenter walks and the formatters mark.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "search/location.h"

namespace nimbo::search {

// One occurrence of a term. Borrows the term and the array positions from
// the TermLocationMap it was taken from, which must outlive it.
struct TermLocation {
  std::string_view Term;
  std::span<const uint64_t> ArrayPositions;
  uint64_t Pos = 0;
  // Byte offsets into the field's text, end exclusive.
  uint64_t Start = 0;
  uint64_t End = 0;

  // Same array element, and either one starts inside the other.
  bool Overlaps(const TermLocation& other) const;
};

using TermLocations = std::vector<TermLocation>;

// Replaces `out` with every location of every term of `terms`, sorted by
// array positions, then start (then end and term, so that the order is
// fixed). `out` is the caller's so that its storage is reused.
void OrderTermLocations(const TermLocationMap& terms, TermLocations& out);

// On a list sorted as above: folds each location that overlaps the one
// kept before it into that one, whose end grows to cover both, and removes
// it from the list. Marking then never nests or repeats text.
void MergeOverlapping(TermLocations& locations);

// The run of a sorted list whose array positions equal `arrayPositions`.
std::span<const TermLocation> LocationsOfElement(std::span<const TermLocation> sorted,
                                                 std::span<const uint64_t> arrayPositions);

}  // namespace nimbo::search
