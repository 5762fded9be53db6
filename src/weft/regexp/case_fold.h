#pragma once
// Simple case folding orbits: the characters that match each other in a
// case-insensitive expression (k, K and the Kelvin sign form one orbit).

#include <vector>

namespace nimbo::weft::regexp {

// Appends every other member of c's orbit to `out` (nothing when c has no
// case variants).
void AppendFoldOrbit(char32_t c, std::vector<char32_t>& out);

// Adds the case variants of every character in the ranges `ranges` (lo, hi
// pairs) as further single-character ranges; the result is not normalised.
void AddFoldedRanges(std::vector<char32_t>& ranges);

}  // namespace nimbo::weft::regexp
