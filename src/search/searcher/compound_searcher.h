#pragma once
// What conjunctions and disjunctions share: they own a list of children
// and their figures are those of the children taken together. Children
// are closed by Close() or, quietly, when the searcher is destroyed. One
// search, one thread.

#include <memory>
#include <span>
#include <vector>

#include "search/searcher.h"

namespace nimbo::search {

using SearcherList = std::vector<std::unique_ptr<Searcher>>;

class CompoundSearcher : public Searcher {
 public:
  // Every child; the first error.
  Status Close() override;
  // Sum of the children's.
  uint64_t Count() const override;
  // The children's own hits and one current hit for each.
  int DocumentMatchPoolSize() const override;
  void SetQueryNorm(double norm) override;
  uint64_t Size() const override;
  // Sum of the children's.
  double Weight() const override;

  const SearcherList& Searchers() const { return searchers_; }
  // The only child, moved out (this searcher is left without children),
  // for a parent that would gain nothing from the wrapping. REQUIRES:
  // exactly one child.
  std::unique_ptr<Searcher> TakeSoleChild();

 protected:
  explicit CompoundSearcher(SearcherList searchers) : searchers_(std::move(searchers)) {}

  SearcherList searchers_;
};

// 1 / √(sum of the children's weights), pushed down to each of them.
double SetQueryNormOfChildren(std::span<const std::unique_ptr<Searcher>> children);

}  // namespace nimbo::search
