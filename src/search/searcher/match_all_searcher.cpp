/*
 * Builds the match-all searcher from a reader over every document ID and the index's document
 * count.
 */
#include "search/searcher/match_all_searcher.h"

namespace nimbo::search {

Result<std::unique_ptr<Searcher>> NewMatchAllSearcher(index::IndexReader& reader, double boost,
                                                      const SearcherOptions& options) {
  NIMBO_ASSIGN_OR_RETURN(auto ids, reader.DocIDReaderAll());
  auto count = reader.DocCount();
  // A failed count closes the ID reader already opened, ignoring its status, and returns the
  // count's error.
  if (!count) {
    (void)ids->Close();
    return std::unexpected(std::move(count).error());
  }
  return std::make_unique<MatchAllSearcher>(std::move(ids), *count, boost, options);
}

}  // namespace nimbo::search
