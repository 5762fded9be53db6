#pragma once
// Covering a lon/lat box with the cells a geo-point field indexes. A point
// is indexed as its Morton code prefix-coded at every ninth shift, so each
// such term names an aligned cell of the code space. The cover walks the
// code space from the top, halving cells, and keeps a cell's term when the
// cell lies inside the box, or, at the finest level it descends to, when
// the cell merely overlaps the box. Cell terms the field does not hold are
// dropped on the way, and the walk does not descend into a cell whose own
// term the field lacks, since no point lies there.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "index/index_reader.h"
#include "util/error.h"

namespace nimbo::search {

// Bits of a Morton code, and the shift that names the whole code space.
inline constexpr unsigned GeoBitsShift1 = 64;
inline constexpr unsigned GeoBitsShift1Minus1 = 63;
// The cover never goes below cells of this shift (four precision steps)...
inline constexpr unsigned geoMaxShift = 36;
// ...which is this level, a level being half the bits a cell fixes.
inline constexpr unsigned geoDetailLevel = (GeoBitsShift1 - geoMaxShift) / 2;

struct GeoCellTerms {
  // Cells that overlap the box without lying inside it: their documents'
  // points need checking.
  std::vector<std::string> OnBoundary;
  // Cells whose documents all match (with boundary checks off, every
  // cell found).
  std::vector<std::string> NotOnBoundary;
};

// The prefix-coded cell terms of the cells inside `term`/`shift` (0 and 63
// for the whole code space) that cover the box. `reader` may be null, in
// which case every cell counts as indexed; otherwise it is borrowed for the
// call and the field's dictionary decides. Fails only when the dictionary
// cannot be opened. REQUIRES: shift <= 63.
Result<GeoCellTerms> ComputeGeoRange(uint64_t term, unsigned shift, double minLon, double minLat, double maxLon,
                                     double maxLat, bool checkBoundaries, index::IndexReader* reader,
                                     std::string_view field);

}  // namespace nimbo::search
