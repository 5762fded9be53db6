#pragma once
// What one search asks for: the query, the page, the sort, and what to
// return with each hit. Read from the JSON body of a search call, echoed
// back inside its result. A request is used by one search at a time: a
// search with "search_before" turns it around while it runs.

#include <boost/json/fwd.hpp>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "search/document_match.h"
#include "search/query/parse_query.h"
#include "search/sort_order.h"
#include "search/sort_parse.h"
#include "util/error.h"
#include "util/instant.h"

namespace nimbo {

class JsonWriter;

struct HighlightRequest {
  // The highlighter's name; absent means the configured default.
  std::optional<std::string> Style;
  // Absent means every field that has term locations in the hit.
  std::optional<std::vector<std::string>> Fields;

  void AddField(std::string name);
};

struct NumericRange {
  std::string Name;
  std::optional<double> Min;
  std::optional<double> Max;
};

// Bounds are kept as the text read (written back unchanged) and as
// instants when they were given as instants.
struct DateTimeRange {
  std::string Name;
  std::optional<Instant> Start;
  std::optional<Instant> End;
  std::optional<std::string> StartString;
  std::optional<std::string> EndString;
};

struct FacetRequest {
  int Size = 0;
  std::string Field;
  std::vector<NumericRange> NumericRanges;
  std::vector<DateTimeRange> DateTimeRanges;

  void AddNumericRange(std::string name, std::optional<double> min, std::optional<double> max);
  void AddDateTimeRange(std::string name, std::optional<Instant> start, std::optional<Instant> end);
  void AddDateTimeRangeString(std::string name, std::optional<std::string> start, std::optional<std::string> end);
  Status Validate() const;
};

using FacetsRequest = std::map<std::string, FacetRequest, std::less<>>;

// The bounds of a date range as `parse` reads them: a bound given as an
// instant is taken as is, one given as text is parsed (and left unset when
// that fails).
struct ParsedDateRange {
  std::optional<Instant> Start;
  std::optional<Instant> End;
};
using DateTextParser = std::function<Result<Instant>(std::string_view)>;
ParsedDateRange ParseDates(const DateTimeRange& range, const DateTextParser& parse);

class SearchRequest {
 public:
  // Orders `hits` by `less`; the default is an unstable sort.
  using SortFunc = std::function<void(std::span<search::DocumentMatch> hits,
                                      const std::function<bool(const search::DocumentMatch&,
                                                               const search::DocumentMatch&)>& less)>;

  // A request for `query` with the defaults: ten hits from the first,
  // sorted by score descending.
  explicit SearchRequest(std::shared_ptr<const search::Query> query);
  SearchRequest(SearchRequest&&) = default;
  SearchRequest& operator=(SearchRequest&&) = default;

  // Decodes the JSON body of a search call.
  static Result<SearchRequest> FromJson(const boost::json::value& json);

  std::shared_ptr<const search::Query> Query;
  int Size = 10;
  int From = 0;
  std::optional<HighlightRequest> Highlight;
  std::optional<std::vector<std::string>> Fields;
  std::optional<FacetsRequest> Facets;
  bool Explain = false;
  search::SortOrder Sort;
  bool IncludeLocations = false;
  std::string Score;
  std::optional<std::vector<std::string>> SearchAfter;
  std::optional<std::vector<std::string>> SearchBefore;

  void AddFacet(std::string name, FacetRequest facet);
  void SortBy(const std::vector<std::string>& order);
  void SortByCustom(search::SortOrder order);
  void SetSearchAfter(std::vector<std::string> after);
  void SetSearchBefore(std::vector<std::string> before);
  void SetSortFunc(SortFunc sort);
  // The function set, else an unstable sort.
  SortFunc GetSortFunc() const;
  // Orders `hits` by the sort order through the sort function.
  void SortHits(std::span<search::DocumentMatch> hits) const;

  Status Validate() const;
  void WriteJson(JsonWriter& w) const;

 private:
  SortFunc sortFunc_;
};

}  // namespace nimbo
