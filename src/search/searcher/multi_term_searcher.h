#pragma once
// One disjunction over the postings of many terms of one field: the shared
// end of the prefix, range, regexp and fuzzy searchers (and of the geo
// searchers' cells). Terms are byte strings; text terms are their UTF-8
// bytes, so one function serves both. The index reader must outlive the
// searcher. One search, one thread.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "index/index_reader.h"
#include "search/searcher.h"
#include "search/searcher_options.h"
#include "util/error.h"

namespace nimbo::search {

// A disjunction (min 0) of one term searcher per term, each with `boost`.
// Past the clause limit (DisjunctionMaxClauseCount(), when not 0) a
// search that needs neither scores nor locations folds the terms, a
// limit's worth at a time, into one engine-combined postings list; any
// other search then fails with the clause-limit error when `limit` is set.
// No terms gives a searcher that matches nothing.
Result<std::unique_ptr<Searcher>> NewMultiTermSearcher(index::IndexReader& reader,
                                                       const std::vector<std::string>& terms, std::string_view field,
                                                       double boost, const SearcherOptions& options, bool limit);

}  // namespace nimbo::search
