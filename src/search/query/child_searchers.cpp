#include "search/query/child_searchers.h"

#include "search/searcher/compound_searcher.h"
#include "search/searcher/match_none_searcher.h"

namespace nimbo::search {

// The wrapper's sum is the child's score and its coord 1/1. A match query of
// one word builds such a disjunction; query strings put every word in one.
std::unique_ptr<search::Searcher> WithoutSoleChildWrapper(std::unique_ptr<search::Searcher> searcher,
                                                          const SearcherOptions& options) {
  if (options.Explain) return searcher;
  auto* compound = dynamic_cast<CompoundSearcher*>(searcher.get());
  if (compound == nullptr || compound->Searchers().size() != 1 || compound->Min() > 1) return searcher;
  return compound->TakeSoleChild();
}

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
    searchers.push_back(WithoutSoleChildWrapper(std::move(searcher), options));
  }
  return searchers;
}

}  // namespace nimbo::search
