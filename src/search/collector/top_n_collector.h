#pragma once
// Keeps the best `size` hits of a search after skipping the best `skip`,
// in the order of a SortOrder, or the best `size` after a given sort
// position (search-after paging). For every hit it visits the doc values
// that sorting and facets need, counts it, tracks the highest score and
// computes its sort values, then offers it to a bounded store; at the end
// it looks up external IDs and completes term locations of the hits it
// returns.
//
// One collector serves one search on one thread: construct, optionally
// attach a facets builder, Collect once, then read the results. The
// collector owns the pool its hits come from, so Results() stays valid as
// long as the collector. A stop request on the call context may come from
// any thread; the collector polls it every CheckDoneEvery hits.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analysed/doc_value_visitor.h"
#include "index/doc_value_reader.h"
#include "search/collector.h"
#include "search/collector/collector_store.h"
#include "search/document_match_pool.h"
#include "search/search_context.h"
#include "search/sort_order.h"

namespace nimbo::search {

class TopNCollector final : public Collector {
 public:
  // Hits preallocated in the pool are capped near this, whatever the page
  // asks for; larger pages grow the pool on demand.
  static constexpr int64_t PreAllocSizeSkipCap = 1000;
  // How many hits pass between two looks at the stop request.
  static constexpr uint64_t CheckDoneEvery = 1024;
  // Pages up to this many hits (size + skip) use the sorted list.
  static constexpr int64_t MaxSliceStoreSize = 10;

  // Prefer NewTopNCollector / NewTopNCollectorAfter.
  TopNCollector(int size, int skip, SortOrder sort);
  TopNCollector(const TopNCollector&) = delete;
  TopNCollector& operator=(const TopNCollector&) = delete;

  Status Collect(const CallContext& ctx, Searcher& searcher, index::IndexReader& reader) override;
  const search::FacetResults* FacetResults() const override;
  double MaxScore() const override { return maxScore_; }
  const DocumentMatchCollection& Results() const override { return results_; }
  // Appends the builder's fields to those visited per hit.
  void SetFacetsBuilder(FacetsBuilder* builder) override;
  std::chrono::nanoseconds Took() const override { return took_; }
  // Every match the searcher produced, including those skipped or before
  // the search-after position.
  uint64_t Total() const override { return total_; }
  // Memory estimate in bytes.
  uint64_t Size() const;

  // Whether the bounded store is the sorted list (small pages) rather than
  // the heap.
  bool UsesSortedList() const { return usesSortedList_; }

 private:
  friend std::unique_ptr<TopNCollector> NewTopNCollectorAfter(int size, SortOrder sort,
                                                              std::vector<std::string> after);
  friend Result<HandlerAndLoadIDs> MakeTopNDocumentMatchHandler(SearchContext& ctx);

  // Doc values, count, hit number, max score, ID when needed, sort values.
  Status prepareHit(DocumentMatch& hit, index::IndexReader& reader);
  // The default handler: keeps `hit` if it can still be on the page.
  void handleHit(DocumentMatch* hit);

  int64_t size_;
  int64_t skip_;
  uint64_t total_ = 0;
  double maxScore_ = 0;
  std::chrono::nanoseconds took_{0};
  SortOrder sort_;
  DocumentMatchCollection results_;
  FacetsBuilder* facetsBuilder_ = nullptr;
  HitCompare compare_;
  std::unique_ptr<CollectorStore> store_;
  bool usesSortedList_ = false;
  bool needDocIds_ = false;
  // A sort on the score alone: every hit gets the same one-value sort list
  // and the keys are not asked for values.
  bool sortByScoreOpt_ = false;
  std::vector<std::string> neededFields_;
  // The best hit ever pushed out of the store: a later hit that does not
  // beat it cannot reach the page.
  DocumentMatch* lowestMatchOutsideResults_ = nullptr;
  // A hit carrying the position to page after; its ID and score are set
  // from the position where the sort needs them.
  std::unique_ptr<DocumentMatch> searchAfter_;

  // Per Collect; the pool owns every hit handed out, the results included.
  std::unique_ptr<DocumentMatchPool> pool_;
  SearchContext searchContext_;
  std::unique_ptr<index::DocValueReader> dvReader_;
  analysed::DocValueVisitor updateFieldVisitor_;
};

std::unique_ptr<TopNCollector> NewTopNCollector(int size, int skip, SortOrder sort);
// `after` holds one value per sort key; with any other number Collect
// fails with "search after must have same size as sort order".
std::unique_ptr<TopNCollector> NewTopNCollectorAfter(int size, SortOrder sort, std::vector<std::string> after);

// The collector's own per-hit handler, for the TopNCollector running the
// search in `ctx`; without one (another kind of collector) the handler is
// empty. A caller's handler maker may wrap it.
Result<HandlerAndLoadIDs> MakeTopNDocumentMatchHandler(SearchContext& ctx);

}  // namespace nimbo::search
