#pragma once
// Building the child searchers of a compound query.

#include <memory>
#include <vector>

#include "search/query/query.h"

namespace nimbo::search {

// A searcher that can match nothing (a query whose text had no terms, say).
bool IsMatchNone(const search::Searcher& searcher);

// The searchers of `queries` in order. With `dropMatchNone` the children
// that can match nothing are left out. A child that is only a wrapper
// around one searcher (a conjunction or disjunction of one, without
// explanations) is replaced by that searcher, which scores the same. The first error is returned; the
// searchers built before it are released.
Result<std::vector<std::unique_ptr<search::Searcher>>> ChildSearchers(
    const std::vector<std::unique_ptr<Query>>& queries, bool dropMatchNone, index::IndexReader& reader,
    const mapping::IndexMapping& mapping, const SearcherOptions& options);

}  // namespace nimbo::search
