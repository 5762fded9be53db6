#pragma once
// Matches the documents holding a number of `field` between `min` and
// `max`. Numbers are indexed as prefix-coded terms at every fourth shift
// (a coarser term stands for 16, 256, ... neighbouring values), so a range
// becomes a few runs of terms per shift instead of one term per value: a
// multi-term searcher over the runs' terms that the field holds.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "index/index_reader.h"
#include "search/searcher.h"
#include "search/searcher_options.h"
#include "util/error.h"

namespace nimbo::search {

// An absent bound leaves its side open; `min` is inclusive and `max`
// exclusive unless the flags say otherwise. Date ranges arrive here with
// their nanosecond bounds as doubles whose sortable form is the integer.
Result<std::unique_ptr<Searcher>> NewNumericRangeSearcher(index::IndexReader& reader, std::optional<double> min,
                                                          std::optional<double> max,
                                                          std::optional<bool> inclusiveMin,
                                                          std::optional<bool> inclusiveMax, std::string_view field,
                                                          double boost, const SearcherOptions& options);

// A run of prefix-coded terms at one shift, both ends inclusive.
struct termRange {
  std::string startTerm;
  std::string endTerm;
};
using termRanges = std::vector<termRange>;

// The runs covering [min, max] with `precisionStep` bits per shift, in
// ascending term order; none when min > max.
termRanges splitInt64Range(int64_t min, int64_t max, unsigned precisionStep);

// The candidates (ascending, as splitInt64Range orders them) that the
// field's dictionary holds, found in one walk over the candidates' span.
Result<std::vector<std::string>> filterCandidateTerms(index::IndexReader& reader,
                                                      const std::vector<std::string>& candidates,
                                                      std::string_view field);

}  // namespace nimbo::search
