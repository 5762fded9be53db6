#pragma once
// Documents with a geo point inside a lon/lat box. The box is covered with
// indexed cells (ComputeGeoRange): the documents of cells inside the box
// match outright; those of cells that straddle its border match when one
// of their points passes the box test. The index reader must outlive the
// searcher. One search, one thread.

#include <memory>
#include <string_view>
#include <vector>

#include "index/index_reader.h"
#include "search/searcher.h"
#include "search/searcher_options.h"
#include "util/error.h"

namespace nimbo::search {

// Without `checkBoundaries` the border cells match outright too: for
// callers that filter every hit afterwards anyway.
Result<std::unique_ptr<Searcher>> NewGeoBoundingBoxSearcher(index::IndexReader& reader, double minLon,
                                                            double minLat, double maxLon, double maxLat,
                                                            std::string_view field, double boost,
                                                            const SearcherOptions& options, bool checkBoundaries);

// A box as its west, south, east and north edges.
struct GeoBox {
  double MinLon, MinLat, MaxLon, MaxLat;
};

// The boxes that a box given by its top-left and bottom-right corners
// stands for: one, or, when its left edge lies east of its right edge (it
// crosses the 180° meridian), the parts west and east of that meridian.
std::vector<GeoBox> geoBoxesForCorners(double topLeftLon, double topLeftLat, double bottomRightLon,
                                       double bottomRightLat);

// The searcher of the box given by its corners: a bounding-box searcher
// per box of geoBoxesForCorners, two in a disjunction.
Result<std::unique_ptr<Searcher>> boxSearcher(index::IndexReader& reader, double topLeftLon, double topLeftLat,
                                              double bottomRightLon, double bottomRightLat, std::string_view field,
                                              double boost, const SearcherOptions& options, bool checkBoundaries);

}  // namespace nimbo::search
