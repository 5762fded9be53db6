#pragma once
// The answer to a search: how many indexes were searched with what
// outcome, the request echoed, the page of hits and the totals. Results of
// several indexes merge into one.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "nimbo/search_request.h"
#include "search/document_match.h"
#include "search/facet/facet_result.h"
#include "util/error.h"

namespace nimbo {

class JsonWriter;

// Errors by index name.
using IndexErrMap = std::map<std::string, Error, std::less<>>;

struct SearchStatus {
  int Total = 0;
  int Failed = 0;
  int Successful = 0;
  IndexErrMap Errors;

  void Merge(const SearchStatus& other);
  void WriteJson(JsonWriter& w) const;
};

struct SearchResult {
  SearchStatus Status;
  // Borrowed: the request the search ran, which the caller keeps alive at
  // least as long as the result. Null for a result built without one.
  const SearchRequest* Request = nullptr;
  std::vector<search::DocumentMatch> Hits;
  uint64_t Total = 0;
  double MaxScore = 0;
  std::chrono::nanoseconds Took{0};
  // One result per requested facet; absent when none were requested.
  std::optional<search::FacetResults> Facets;

  // Appends the other's hits after these (no re-sorting), adds the totals,
  // keeps the larger max score and merges the facets (taking the other's
  // when this result has none).
  void Merge(SearchResult&& other);
  // "No matches", or the count, the page shown and one line per hit; then
  // the facets, if any.
  std::string String() const;
  // {"status","request","hits","total_hits","max_score","took","facets"}
  void WriteJson(JsonWriter& w) const;
};

}  // namespace nimbo
