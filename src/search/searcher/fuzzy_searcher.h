#pragma once
// Matches the documents holding a term of `field` within `fuzziness` edits
// of `term` that shares the term's first `prefix` bytes (rounded out to
// whole characters): a multi-term searcher over those terms. More of them
// than the clause limit fail with the clause-limit error.

#include <cstdint>
#include <memory>
#include <string_view>

#include "index/index_reader.h"
#include "search/searcher.h"
#include "search/searcher_options.h"
#include "util/error.h"

namespace nimbo::search {

inline constexpr int MaxFuzziness = 2;

// Fuzziness above MaxFuzziness or below 0 fails. An engine that walks its
// dictionary with an edit-distance automaton (index::IndexReaderFuzzy)
// picks the terms; otherwise the byte-level distance is tested here, over
// the terms with the prefix.
Result<std::unique_ptr<Searcher>> NewFuzzySearcher(index::IndexReader& reader, std::string_view term, int64_t prefix,
                                                   int64_t fuzziness, std::string_view field, double boost,
                                                   const SearcherOptions& options);

}  // namespace nimbo::search
