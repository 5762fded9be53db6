/*
 * Runs one search against one reader, from a request to a page of hits. RunSearch checks the
 * request and, for search_before, reverses the sort in place. It then builds the collector, the
 * searcher and the facets, offers a memory estimate to the caller's start hook, and collects hits.
 * For each hit it loads the stored fields and highlights through LoadAndHighlightFields, then
 * fills in the result. Once the request has been reversed, every return restores it. Once the
 * searcher exists, every return goes through finish, which closes it.
 */
#include "nimbo/search_driver.h"

#include <fmt/format.h>

#include <algorithm>
#include <boost/json/value.hpp>
#include <ctime>
#include <set>

#include "analysed/document.h"
#include "document/field_list_document.h"
#include "nimbo/config.h"
#include "nimbo/error_code.h"
#include "nimbo/search_facets.h"
#include "registry/cache.h"
#include "search/collector/top_n_collector.h"
#include "search/search_context.h"

namespace nimbo {
namespace {

// The collector's preallocation cap: a larger page still works, with hits
// made as needed.
constexpr uint64_t kPreAllocSizeSkipCap = 1000;

// Only whole seconds are used: the instant's nanos and offset are dropped and the time is printed
// in UTC, so unixSeconds 0 gives 1970-01-01T00:00:00Z. tm_year counts from 1900 and tm_mon from 0,
// which is why those additions are needed.
std::string formatUtcSeconds(const Instant& instant) {
  std::tm utc{};
  const std::time_t seconds = static_cast<std::time_t>(instant.unixSeconds);
  gmtime_r(&seconds, &utc);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                     utc.tm_hour, utc.tm_min, utc.tm_sec);
}

// The value a stored field gives a hit, or nullopt when it gives none.
std::optional<boost::json::value> storedValue(const analysed::Field& field) {
  // The field is tried against each value type in turn by its dynamic type. A field of any other
  // type, or a typed field whose value is unset, yields nullopt and adds nothing to the hit.
  if (const auto* text = dynamic_cast<const analysed::TextValue*>(&field)) {
    return boost::json::value(boost::json::string_view(text->Text().data(), text->Text().size()));
  }
  if (const auto* numeric = dynamic_cast<const analysed::NumericValue*>(&field)) {
    auto number = numeric->Number();
    if (number) return boost::json::value(*number);
    return std::nullopt;
  }
  if (const auto* datetime = dynamic_cast<const analysed::DateTimeValue*>(&field)) {
    auto instant = datetime->DateTime();
    if (instant) return boost::json::value(formatUtcSeconds(*instant));
    return std::nullopt;
  }
  if (const auto* boolean = dynamic_cast<const analysed::BooleanValue*>(&field)) {
    auto value = boolean->Boolean();
    if (value) return boost::json::value(*value);
    return std::nullopt;
  }
  // Both coordinates must be set, and the array puts longitude first.
  if (const auto* point = dynamic_cast<const analysed::GeoPointValue*>(&field)) {
    auto lon = point->Lon();
    auto lat = point->Lat();
    if (lon && lat) return boost::json::value(boost::json::array{*lon, *lat});
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

Status LoadAndHighlightFields(search::DocumentMatch& hit, const SearchRequest& request, index::IndexReader& reader,
                              const search::Highlighter* highlighter, search::HighlightScratch& scratch) {
  // An empty fields list counts as no fields, so with no highlighter the stored document is never
  // read.
  const bool wantsFields = request.Fields && !request.Fields->empty();
  if (!wantsFields && highlighter == nullptr) return {};
  auto document = reader.StoredDocument(hit.ID);
  // A failed read and a null document are both reported as a read inconsistency.
  if (!document || *document == nullptr) return Fail(ErrorCode::kReadInconsistency);
  if (wantsFields) {
    // Repeated names are dropped while request order is kept, so fields ["a", "b", "a"] walk the
    // document twice, not three times.
    std::vector<std::string_view> names;
    std::set<std::string_view> seen;
    for (const auto& name : *request.Fields) {
      if (seen.insert(name).second) names.push_back(name);
    }
    // Each name walks every stored field. "*" matches all of them and any other name matches only
    // fields with exactly that name, so values are added in the order the names were given.
    for (std::string_view name : names) {
      (*document)->VisitFields([&](analysed::Field& field) {
        if (name != "*" && name != field.Name()) return;
        if (auto value = storedValue(field)) hit.AddFieldValue(field.Name(), std::move(*value));
      });
    }
  }
  if (highlighter == nullptr) return {};
  // Explicit highlight fields replace the choice by term locations, and one fragment is asked for
  // per field.
  if (request.Highlight && request.Highlight->Fields) {
    for (const auto& field : *request.Highlight->Fields) {
      highlighter->BestFragmentsInField(hit, **document, field, 1, scratch);
    }
    return {};
  }
  // Highlighting adds fragments, never locations, so the walk is safe.
  for (const auto& [field, terms] : hit.Locations) {
    highlighter->BestFragmentsInField(hit, **document, field, 1, scratch);
  }
  return {};
}

uint64_t MemNeededForSearch(const SearchRequest& request, const search::Searcher& searcher,
                            uint64_t collectorSize) {
  // The sum is taken in 64 bits so a large Size plus From cannot overflow int; with Size 10 and
  // From 20 the page is 30.
  const uint64_t page = static_cast<uint64_t>(request.Size) + static_cast<uint64_t>(request.From);
  // The preallocated backing is page + 1, capped at cap + 1: a page of 30 gives 31, and a page of
  // 5000 gives 1001.
  const uint64_t backing = page > kPreAllocSizeSkipCap ? kPreAllocSizeSkipCap + 1 : page + 1;
  // A negative pool size reported by the searcher counts as zero.
  const uint64_t hits = backing + static_cast<uint64_t>(std::max(searcher.DocumentMatchPoolSize(), 0));
  uint64_t estimate = collectorSize + sizeof(search::SearchContext) + hits * sizeof(search::DocumentMatch) +
                      searcher.Size() + (hits + 1) * sizeof(search::DocumentMatch) + sizeof(SearchResult) +
                      sizeof(SearchStatus);
  if (request.Facets) estimate += request.Facets->size() * (sizeof(search::FacetResult) + sizeof(void*));
  // Stored documents are counted for the whole page, without the cap used above.
  if (request.Fields || request.Highlight) estimate += page * sizeof(document::FieldListDocument);
  return estimate;
}

Result<SearchResult> RunSearch(const search::CallContext& ctx, SearchRequest& request, const SearchTarget& target) {
  const auto start = std::chrono::steady_clock::now();

  // The collector checks the length of a search-after position; a
  // search-before position becomes one below, so it is checked here under
  // its own name.
  if (request.SearchBefore && request.SearchBefore->size() != request.Sort.size()) {
    // This check runs before anything is changed, so this return leaves the request as it was.
    return Fail("search before must have same size as sort order");
  }
  // Paging backwards is paging forwards on the reversed sort.
  const bool reversed = request.SearchBefore.has_value();
  if (reversed) {
    request.Sort.Reverse();
    // The before-position moves into SearchAfter, so the collector treats it as an after-position
    // on the reversed order.
    request.SearchAfter = std::move(request.SearchBefore);
    request.SearchBefore.reset();
  }
  // Undoes the reversal. Every return below calls it, so the caller gets its request back with
  // SearchBefore restored and SearchAfter cleared.
  auto turnBack = [&] {
    if (!reversed) return;
    request.Sort.Reverse();
    request.SearchBefore = std::move(request.SearchAfter);
    request.SearchAfter.reset();
  };

  // The collector gets its own copy of the sort, so reversing request.Sort back later does not
  // change it. With a position, From is not passed on; SearchRequest::Validate rejects a nonzero
  // From in that case.
  std::unique_ptr<search::TopNCollector> collector =
      request.SearchAfter ? search::NewTopNCollectorAfter(request.Size, request.Sort.Copy(), *request.SearchAfter)
                          : search::NewTopNCollector(request.Size, request.From, request.Sort.Copy());

  // Term vectors are kept when locations are asked for and when highlighting, which reads them.
  search::SearcherOptions options{.Explain = request.Explain,
                                  .IncludeTermVectors = request.IncludeLocations || request.Highlight.has_value(),
                                  .Score = request.Score};
  if (request.Query == nullptr) {
    turnBack();
    return Fail("search request has no query");
  }
  auto built = request.Query->Searcher(target.reader, target.mapping, options);
  // No searcher exists yet, so this path returns without calling finish.
  if (!built) {
    turnBack();
    return Fail(built.error());
  }
  std::unique_ptr<search::Searcher> searcher = std::move(*built);
  // The searcher is closed on every path; its error counts only when
  // nothing failed before.
  auto finish = [&](Result<SearchResult> result) -> Result<SearchResult> {
    auto closed = searcher->Close();
    // A failed result keeps its own error and any close error is dropped.
    if (result && !closed) return Fail(closed.error());
    return result;
  };

  // Borrowed by the collector, so declared to outlive its use there.
  std::unique_ptr<search::FacetsBuilderImpl> facets;
  if (request.Facets) {
    auto built = NewFacetsBuilderFor(*request.Facets, target.mapping);
    if (!built) {
      turnBack();
      return finish(Fail(built.error()));
    }
    facets = std::move(*built);
    collector->SetFacetsBuilder(facets.get());
  }

  const uint64_t estimate = MemNeededForSearch(request, *searcher, collector->Size());
  if (ctx.SearchQueryStartCallback) {
    // A failing start hook refuses the search before any hit is collected.
    if (auto refused = ctx.SearchQueryStartCallback(estimate); !refused) {
      turnBack();
      return finish(Fail(refused.error()));
    }
  }
  // The end hook gets the same estimate when the scope unwinds, on success and on failure. The
  // destructor runs after the return value is built, so after finish has closed the searcher.
  struct EndHook {
    const search::CallContext& ctx;
    uint64_t estimate;
    ~EndHook() {
      if (ctx.SearchQueryEndCallback) (void)ctx.SearchQueryEndCallback(estimate);
    }
  };
  std::optional<EndHook> endHook;
  // It is created when either hook is set, so an end hook alone still receives the estimate.
  if (ctx.SearchQueryStartCallback || ctx.SearchQueryEndCallback) endHook.emplace(ctx, estimate);

  if (auto collected = collector->Collect(ctx, *searcher, target.reader); !collected) {
    turnBack();
    return finish(Fail(collected.error()));
  }

  std::shared_ptr<const search::Highlighter> highlighter;
  if (request.Highlight) {
    // A request without a style uses the configured default highlighter, looked up by name in the
    // process cache.
    const std::string& style = request.Highlight->Style ? *request.Highlight->Style : Config().DefaultHighlighter;
    auto named = registry::ProcessCache().Named<search::Highlighter>(style);
    if (!named) {
      turnBack();
      return finish(Fail(named.error()));
    }
    highlighter = std::move(*named);
  }

  SearchResult result;
  result.Hits.reserve(collector->Results().size());
  search::HighlightScratch scratch;
  for (search::DocumentMatch* hit : collector->Results()) {
    if (!target.indexName.empty()) hit->Index = target.indexName;
    if (auto loaded = LoadAndHighlightFields(*hit, request, target.reader, highlighter.get(), scratch); !loaded) {
      turnBack();
      return finish(Fail(loaded.error()));
    }
    // The hit is moved out of the collector's storage into the result.
    result.Hits.push_back(std::move(*hit));
  }
  // Took covers everything since the start, including field loading and highlighting, but not the
  // final re-sort.
  result.Took = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);

  // The collector returned hits in reversed order. For example, ascending by a field with
  // search_before ["m"] runs descending after "m" and gives l, k, j; restoring the sort and
  // re-sorting gives j, k, l.
  if (reversed) {
    turnBack();
    request.SortHits(result.Hits);
  }

  result.Status = SearchStatus{.Total = 1, .Failed = 0, .Successful = 1, .Errors = {}};
  // The result borrows the request, which must therefore outlive it.
  result.Request = &request;
  result.Total = collector->Total();
  result.MaxScore = collector->MaxScore();
  if (const search::FacetResults* facetResults = collector->FacetResults()) result.Facets = *facetResults;
  // finish closes the searcher, so a close failure turns this success into that error.
  return finish(std::move(result));
}

}  // namespace nimbo
