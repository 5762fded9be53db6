#pragma once
// Documents with a geo point within a distance of a centre: the box around
// the circle is searched without border checks, and every hit is then
// tested against the circle. The index reader must outlive the searcher.
// One search, one thread.

#include <memory>
#include <string_view>

#include "index/index_reader.h"
#include "search/searcher.h"
#include "search/searcher_options.h"
#include "util/error.h"

namespace nimbo::search {

// `dist` in metres. An invalid centre fails with the coordinate check's
// message.
Result<std::unique_ptr<Searcher>> NewGeoPointDistanceSearcher(index::IndexReader& reader, double centerLon,
                                                              double centerLat, double dist, std::string_view field,
                                                              double boost, const SearcherOptions& options);

}  // namespace nimbo::search
