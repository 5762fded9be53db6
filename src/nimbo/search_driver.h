#pragma once
// Runs one search over one engine reader: builds the searcher tree from
// the request's query, collects the page of hits and loads what the
// request wants returned with each. The index facade calls it under its
// read lock; nothing here is shared between searches.

#include <cstdint>
#include <string_view>

#include "index/index_reader.h"
#include "mapping/index_mapping.h"
#include "nimbo/search_request.h"
#include "nimbo/search_result.h"
#include "search/call_context.h"
#include "search/collector.h"
#include "search/highlight/highlighter.h"
#include "search/searcher.h"

namespace nimbo {

struct SearchTarget {
  index::IndexReader& reader;
  const mapping::IndexMapping& mapping;
  // Set on every hit when not empty.
  std::string_view indexName;
};

// Steps of a search after the reader is open, up to the result. A request
// with "search_before" runs reversed and is turned back before returning,
// so the caller sees it as it was.
Result<SearchResult> RunSearch(const search::CallContext& ctx, SearchRequest& request, const SearchTarget& target);

// Fills a hit's stored fields ("fields", "*" for all) from its stored
// document and, with a highlighter, the best fragment of each highlighted
// field: the request's highlight fields, else every field the hit has
// term locations in. `scratch` is reused from hit to hit.
Status LoadAndHighlightFields(search::DocumentMatch& hit, const SearchRequest& request, index::IndexReader& reader,
                              const search::Highlighter* highlighter, search::HighlightScratch& scratch);

// Bytes the search is expected to need, offered to the caller's start hook
// before any hit is collected.
uint64_t MemNeededForSearch(const SearchRequest& request, const search::Searcher& searcher,
                            uint64_t collectorSize);

}  // namespace nimbo
