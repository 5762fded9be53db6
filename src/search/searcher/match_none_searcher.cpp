/*
 * Builds the match-none searcher; the reader is never used.
 */
#include "search/searcher/match_none_searcher.h"

namespace nimbo::search {

std::unique_ptr<Searcher> NewMatchNoneSearcher(index::IndexReader& /*reader*/) {
  return std::make_unique<MatchNoneSearcher>();
}

}  // namespace nimbo::search
