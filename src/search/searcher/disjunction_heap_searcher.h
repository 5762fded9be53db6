#pragma once
// The disjunction for many children: the children that still have a
// current hit sit in a binary min-heap on that hit's ID, so finding the
// next document costs a logarithm of the children, not their number.
// Built by NewDisjunctionSearcher.

#include <cstdint>
#include <vector>

#include "search/searcher/disjunction_searcher.h"

namespace nimbo::search {

class DisjunctionHeapSearcher final : public DisjunctionSearcher {
 public:
  DisjunctionHeapSearcher(SearcherList searchers, int min, const SearcherOptions& options);
  ~DisjunctionHeapSearcher() override;

  Result<DocumentMatch*> Advance(SearchContext& ctx, std::string_view id) override;
  Result<DocumentMatch*> Next(SearchContext& ctx) override;

 private:
  // A child and its current hit.
  struct SearcherCurr {
    Searcher* searcher;
    DocumentMatch* curr;
    // The hit ID's first eight bytes as a big-endian number (zero-padded),
    // which orders most pairs of IDs without reading the strings: the heap
    // compares IDs for every posting of every child.
    uint64_t key = 0;
  };

  Status initSearchers(SearchContext& ctx);
  // Pops every child on the smallest ID into the matching set.
  void updateMatches();
  void push(SearcherCurr entry);
  SearcherCurr pop();

  std::vector<SearcherCurr> heap_;
  std::vector<DocumentMatch*> matching_;
  std::vector<SearcherCurr> matchingCurrs_;
  bool initialized_ = false;
};

}  // namespace nimbo::search
