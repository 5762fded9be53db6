#pragma once
// Drains a searcher tree and keeps the hits a search returns. One
// collector serves one search: construct, optionally attach facets,
// Collect once, then read the results.

#include <chrono>
#include <cstdint>

#include "index/index_reader.h"
#include "search/call_context.h"
#include "search/document_match.h"
#include "search/searcher.h"
#include "util/error.h"

namespace nimbo::search {

class FacetsBuilder;
class FacetResults;

class Collector {
 public:
  virtual ~Collector() = default;

  // Runs `searcher` over `reader`; both are borrowed for the call.
  virtual Status Collect(const CallContext& ctx, Searcher& searcher, index::IndexReader& reader) = 0;
  // Null without a facets builder.
  virtual const search::FacetResults* FacetResults() const = 0;
  virtual double MaxScore() const = 0;
  // Best first. The hits belong to the collector and live as long as it;
  // a caller may move their contents out.
  virtual const DocumentMatchCollection& Results() const = 0;
  // Borrowed; must outlive Collect.
  virtual void SetFacetsBuilder(FacetsBuilder* builder) = 0;
  virtual std::chrono::nanoseconds Took() const = 0;
  virtual uint64_t Total() const = 0;
};

}  // namespace nimbo::search
