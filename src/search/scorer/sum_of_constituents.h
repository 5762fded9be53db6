#pragma once
// What both compound scorers do first: the hits of one document from
// several children become one. The first hit is the result; it takes the
// sum of the scores, a "sum of:" explanation over the children's (when
// asked for) and everyone's occurrences. The other hits are left as they
// were, for their searchers to move on from.

#include <span>

#include "search/document_match.h"
#include "search/searcher_options.h"

namespace nimbo::search {

// REQUIRES: !constituents.empty().
DocumentMatch* SumOfConstituents(std::span<DocumentMatch* const> constituents, const SearcherOptions& options);

}  // namespace nimbo::search
