#include "search/collector/top_n_collector.h"

#include <algorithm>
#include <charconv>

#include "search/collector/collect_store_heap.h"
#include "search/collector/collect_store_slice.h"
#include "search/facet/facets_builder.h"
#include "search/sort_score.h"

namespace nimbo::search {
namespace {

// Room for the page plus the hit being offered to it, capped so that a
// huge page does not allocate its hits up front.
size_t backingSize(int64_t pageHits) {
  return static_cast<size_t>(std::min(pageHits, TopNCollector::PreAllocSizeSkipCap) + 1);
}

// A score in a search-after position; text that is not a number leaves 0.
double parseScore(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  double score = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), score);
  if (error != std::errc() || end != text.data() + text.size()) return 0;
  return score;
}

}  // namespace

// Negative sizes, which requests never carry, count as 0.
TopNCollector::TopNCollector(int size, int skip, SortOrder sort)
    : size_(std::max(size, 0)), skip_(std::max(skip, 0)), sort_(std::move(sort)), compare_(sort_) {
  const int64_t page = size_ + skip_;
  usesSortedList_ = page <= MaxSliceStoreSize;
  if (usesSortedList_) {
    store_ = std::make_unique<CollectStoreSlice>(backingSize(page), compare_);
  } else {
    store_ = std::make_unique<CollectStoreHeap>(backingSize(page), compare_);
  }
  needDocIds_ = sort_.RequiresDocID();
  neededFields_ = sort_.RequiredFields();
  sortByScoreOpt_ = sort_.size() == 1 && compare_.IsScore()[0];
}

std::unique_ptr<TopNCollector> NewTopNCollector(int size, int skip, SortOrder sort) {
  return std::make_unique<TopNCollector>(size, skip, std::move(sort));
}

std::unique_ptr<TopNCollector> NewTopNCollectorAfter(int size, SortOrder sort, std::vector<std::string> after) {
  auto collector = std::make_unique<TopNCollector>(size, 0, std::move(sort));
  auto position = std::make_unique<DocumentMatch>();
  const SortOrder& order = collector->sort_;
  for (size_t k = 0; k < order.size() && k < after.size(); ++k) {
    if (order[k].RequiresDocID()) position->ID = after[k];
    if (order[k].RequiresScoring()) position->Score = parseScore(after[k]);
  }
  position->Sort = std::move(after);
  collector->searchAfter_ = std::move(position);
  return collector;
}

void TopNCollector::SetFacetsBuilder(FacetsBuilder* builder) {
  facetsBuilder_ = builder;
  for (auto& field : builder->RequiredFields()) neededFields_.push_back(std::move(field));
}

const search::FacetResults* TopNCollector::FacetResults() const {
  return facetsBuilder_ != nullptr ? facetsBuilder_->Results() : nullptr;
}

uint64_t TopNCollector::Size() const {
  constexpr uint64_t kReference = 8;
  constexpr uint64_t kStringHeader = 16;
  uint64_t size = sizeof(TopNCollector) + kReference;
  if (facetsBuilder_ != nullptr) size += facetsBuilder_->Size();
  for (const auto& field : neededFields_) size += field.size() + kStringHeader;
  return size + compare_.IsScore().size() + compare_.Descending().size();
}

Result<HandlerAndLoadIDs> MakeTopNDocumentMatchHandler(SearchContext& ctx) {
  auto* collector = dynamic_cast<TopNCollector*>(ctx.Collector);
  if (collector == nullptr) return HandlerAndLoadIDs{};
  return HandlerAndLoadIDs{.handler =
                               [collector](DocumentMatch* hit) -> Status {
                                 if (hit != nullptr) collector->handleHit(hit);
                                 return {};
                               },
                           .loadIDs = false};
}

Status TopNCollector::Collect(const CallContext& ctx, Searcher& searcher, index::IndexReader& reader) {
  const auto start = std::chrono::steady_clock::now();
  // Requests are validated before they get here, but not on every path
  // (a REST search checks only its query): a position of the wrong length
  // would be compared past its end.
  if (searchAfter_ != nullptr && searchAfter_->Sort.size() != sort_.size()) {
    return Fail("search after must have same size as sort order");
  }

  const size_t poolSize =
      backingSize(size_ + skip_) + static_cast<size_t>(std::max(searcher.DocumentMatchPoolSize(), 0));
  pool_ = std::make_unique<DocumentMatchPool>(poolSize, sort_.size());
  searchContext_ = SearchContext{.DocumentMatchPool = pool_.get(), .Collector = this, .IndexReader = &reader};

  // Each field is read once, however many of the sort keys and facets
  // want it: every term goes to the sort and to every facet anyway, and a
  // field listed twice would be visited, and counted, twice.
  std::vector<std::string> distinctFields;
  for (const auto& field : neededFields_) {
    if (std::find(distinctFields.begin(), distinctFields.end(), field) == distinctFields.end()) {
      distinctFields.push_back(field);
    }
  }
  NIMBO_ASSIGN_OR_RETURN(dvReader_, reader.DocValueReader(distinctFields));
  updateFieldVisitor_ = [this](std::string_view field, std::string_view term) {
    if (facetsBuilder_ != nullptr) facetsBuilder_->UpdateVisitor(field, term);
    sort_.UpdateVisitor(field, term);
  };

  NIMBO_ASSIGN_OR_RETURN(HandlerAndLoadIDs made, ctx.MakeDocumentMatchHandler
                                                     ? ctx.MakeDocumentMatchHandler(searchContext_)
                                                     : MakeTopNDocumentMatchHandler(searchContext_));
  // Without a handler there is nowhere to put the hits; a search that
  // silently returned nothing would look like one that matched nothing.
  if (!made.handler) return Fail("no document match handler for this collector");
  needDocIds_ = needDocIds_ || made.loadIDs;
  const bool ownHandler = !ctx.MakeDocumentMatchHandler;

  if (ctx.Done()) return Fail(ErrSearchCancelled());
  Status hitsStatus;
  Result<DocumentMatch*> next = searcher.Next(searchContext_);
  while (next && *next != nullptr) {
    if (total_ % CheckDoneEvery == 0 && ctx.Done()) return Fail(ErrSearchCancelled());
    DocumentMatch* hit = *next;
    hitsStatus = prepareHit(*hit, reader);
    if (!hitsStatus) break;
    // The collector's own handler cannot fail; calling it directly saves
    // an indirect call per hit.
    if (ownHandler) {
      handleHit(hit);
    } else if (hitsStatus = made.handler(hit); !hitsStatus) {
      break;
    }
    next = searcher.Next(searchContext_);
  }
  if (!next) hitsStatus = Fail(std::move(next).error());
  // The handler may hold hits back; it gets to flush them even when the
  // hits ended in an error.
  NIMBO_RETURN_IF_ERROR(made.handler(nullptr));
  took_ = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
  NIMBO_RETURN_IF_ERROR(hitsStatus);

  const CollectorStore::Fixup fixup = [&reader](DocumentMatch& hit) -> Status {
    if (hit.ID.empty()) {
      NIMBO_ASSIGN_OR_RETURN(hit.ID, reader.ExternalID(hit.IndexInternalID));
    }
    hit.Complete();
    return {};
  };
  NIMBO_ASSIGN_OR_RETURN(results_, store_->Final(static_cast<size_t>(skip_), fixup));
  return {};
}

Status TopNCollector::prepareHit(DocumentMatch& hit, index::IndexReader& reader) {
  if (!neededFields_.empty()) {
    if (facetsBuilder_ != nullptr) facetsBuilder_->StartDoc();
    Status visited = dvReader_->VisitDocValues(hit.IndexInternalID, updateFieldVisitor_);
    if (facetsBuilder_ != nullptr) facetsBuilder_->EndDoc();
    NIMBO_RETURN_IF_ERROR(visited);
  }
  hit.HitNumber = ++total_;
  if (hit.Score > maxScore_) maxScore_ = hit.Score;
  if (needDocIds_) {
    NIMBO_ASSIGN_OR_RETURN(hit.ID, reader.ExternalID(hit.IndexInternalID));
  }
  if (sortByScoreOpt_) {
    hit.Sort.emplace_back(kScoreSortValue);
  } else {
    sort_.Value(hit);
  }
  return {};
}

void TopNCollector::handleHit(DocumentMatch* hit) {
  if (searchAfter_ != nullptr) {
    // Only the sort values decide against the position, not the order the
    // hits came in.
    searchAfter_->HitNumber = hit->HitNumber;
    if (compare_(*hit, *searchAfter_) <= 0) {
      pool_->Put(hit);
      return;
    }
  }
  if (lowestMatchOutsideResults_ != nullptr && compare_(*hit, *lowestMatchOutsideResults_) >= 0) {
    pool_->Put(hit);
    return;
  }
  DocumentMatch* removed = store_->AddNotExceedingSize(hit, static_cast<size_t>(size_ + skip_));
  if (removed == nullptr) return;
  if (lowestMatchOutsideResults_ == nullptr) {
    lowestMatchOutsideResults_ = removed;
  } else if (compare_(*removed, *lowestMatchOutsideResults_) < 0) {
    pool_->Put(lowestMatchOutsideResults_);
    lowestMatchOutsideResults_ = removed;
  } else {
    pool_->Put(removed);
  }
}

}  // namespace nimbo::search
