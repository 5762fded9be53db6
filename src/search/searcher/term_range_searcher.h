#pragma once
// Matches the documents holding a term of `field` between `min` and `max`
// in byte order: a multi-term searcher over that stretch of the field's
// dictionary. An absent bound leaves its side open; `min` is inclusive and
// `max` exclusive unless the flags say otherwise.

#include <memory>
#include <optional>
#include <string_view>

#include "index/index_reader.h"
#include "search/searcher.h"
#include "search/searcher_options.h"
#include "util/error.h"

namespace nimbo::search {

Result<std::unique_ptr<Searcher>> NewTermRangeSearcher(index::IndexReader& reader,
                                                       std::optional<std::string_view> min,
                                                       std::optional<std::string_view> max,
                                                       std::optional<bool> inclusiveMin,
                                                       std::optional<bool> inclusiveMax, std::string_view field,
                                                       double boost, const SearcherOptions& options);

}  // namespace nimbo::search
