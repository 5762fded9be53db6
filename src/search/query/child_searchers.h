#pragma once
// Building the child searchers of a compound query.

#include <memory>
#include <vector>

#include "search/query/query.h"

namespace nimbo::search {

// A searcher that can match nothing (a query whose text had no terms, say).
bool IsMatchNone(const search::Searcher& searcher);

// `searcher`, or its only child when it is a conjunction, or a disjunction
// needing at most one match, over a single searcher: the child scores the
// same, and the parent's query norm reaches it all the same. Kept whole when
// explanations are asked for, which would show the extra level. Only for a
// searcher whose Min() nobody reads (a child of a compound, or the root).
std::unique_ptr<search::Searcher> WithoutSoleChildWrapper(std::unique_ptr<search::Searcher> searcher,
                                                          const SearcherOptions& options);

// The searchers of `queries` in order. With `dropMatchNone` the children
// that can match nothing are left out, and each passes through
// WithoutSoleChildWrapper. The first error is returned; the searchers built
// before it are released.
Result<std::vector<std::unique_ptr<search::Searcher>>> ChildSearchers(
    const std::vector<std::unique_ptr<Query>>& queries, bool dropMatchNone, index::IndexReader& reader,
    const mapping::IndexMapping& mapping, const SearcherOptions& options);

}  // namespace nimbo::search
