#include "search/query/child_searchers.h"

#include "search/searcher/match_none_searcher.h"

namespace nimbo::search {

bool IsMatchNone(const search::Searcher& searcher) {
  return dynamic_cast<const MatchNoneSearcher*>(&searcher) != nullptr;
}

Result<std::vector<std::unique_ptr<search::Searcher>>> ChildSearchers(
    const std::vector<std::unique_ptr<Query>>& queries, bool dropMatchNone, index::IndexReader& reader,
    const mapping::IndexMapping& mapping, const SearcherOptions& options) {
  std::vector<std::unique_ptr<search::Searcher>> searchers;
  searchers.reserve(queries.size());
  for (const auto& query : queries) {
    NIMBO_ASSIGN_OR_RETURN(auto searcher, query->Searcher(reader, mapping, options));
    if (dropMatchNone && IsMatchNone(*searcher)) continue;
    searchers.push_back(std::move(searcher));
  }
  return searchers;
}

}  // namespace nimbo::search
