#pragma once
// Documents with a geo point inside a polygon: the polygon's bounding box
// is searched, and every hit is then tested against the polygon (even-odd
// rule; a point on a vertex is inside). The index reader must outlive the
// searcher. One search, one thread.

#include <memory>
#include <span>
#include <string_view>

#include "geo/geo.h"
#include "index/index_reader.h"
#include "search/searcher.h"
#include "search/searcher_options.h"
#include "util/error.h"

namespace nimbo::search {

// Fewer than three points fail with "Too few points specified for the
// polygon boundary"; an invalid point with the coordinate check's message.
Result<std::unique_ptr<Searcher>> NewGeoBoundedPolygonSearcher(index::IndexReader& reader,
                                                               std::span<const geo::Point> polygon,
                                                               std::string_view field, double boost,
                                                               const SearcherOptions& options);

}  // namespace nimbo::search
