#pragma once
// One search over several indexes: every index is searched at once with a
// request of its own, and the answers merge into one page as if the
// indexes were one. An index that fails does not fail the search: its
// error is listed in the status under its name.

#include <memory>
#include <span>

#include "nimbo/index.h"
#include "nimbo/search_request.h"
#include "nimbo/search_result.h"
#include "search/call_context.h"

namespace nimbo {

// Never fails. `request` is borrowed by the result; a request with
// "search_before" is turned around while the search runs and turned back
// before it returns. The indexes must stay alive for the call.
Result<SearchResult> MultiSearch(const search::CallContext& ctx, SearchRequest& request,
                                 std::span<const std::shared_ptr<Index>> indexes);

// The request one member searches: the parent's, but with the whole
// prefix of the page (size + from, from 0) so that paging can happen after
// merging, its own copy of the sort order, and no sort function.
SearchRequest CreateChildSearchRequest(const SearchRequest& request);

}  // namespace nimbo
