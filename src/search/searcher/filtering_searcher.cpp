/*
 * Both Next and Advance take the child's hit and hand it to acceptOrNext, which keeps pulling the
 * child's next hit until the test accepts one or the child runs out.
 */
#include "search/searcher/filtering_searcher.h"

namespace nimbo::search {

Result<DocumentMatch*> FilteringSearcher::acceptOrNext(SearchContext& ctx, DocumentMatch* hit) {
  while (hit != nullptr && !accept_(*hit)) {
    // The rejected hit goes back to the pool before the next one is fetched, so the child can
    // reuse it for that next hit.
    ctx.DocumentMatchPool->Put(hit);
    NIMBO_ASSIGN_OR_RETURN(hit, child_->Next(ctx));
  }
  return hit;
}

Result<DocumentMatch*> FilteringSearcher::Next(SearchContext& ctx) {
  NIMBO_ASSIGN_OR_RETURN(DocumentMatch * hit, child_->Next(ctx));
  return acceptOrNext(ctx, hit);
}

Result<DocumentMatch*> FilteringSearcher::Advance(SearchContext& ctx, std::string_view id) {
  NIMBO_ASSIGN_OR_RETURN(DocumentMatch * hit, child_->Advance(ctx, id));
  return acceptOrNext(ctx, hit);
}

std::unique_ptr<Searcher> NewFilteringSearcher(std::unique_ptr<Searcher> child, FilterFunc accept) {
  return std::make_unique<FilteringSearcher>(std::move(child), std::move(accept));
}

}  // namespace nimbo::search
