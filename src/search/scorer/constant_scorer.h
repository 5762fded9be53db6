#pragma once
// The same score for every document a searcher yields (match-all,
// document IDs): the constant, times the query weight (boost × queryNorm)
// once a compound searcher has pushed a query norm down. Owned by its
// searcher; one search, one thread.

#include <cstdint>
#include <string_view>

#include "search/document_match.h"
#include "search/explanation.h"
#include "search/search_context.h"
#include "search/searcher_options.h"

namespace nimbo::search {

class ConstantScorer {
 public:
  ConstantScorer(double constant, double boost, const SearcherOptions& options);

  // boost²
  double Weight() const { return boost_ * boost_; }
  void SetQueryNorm(double norm);

  // A hit from ctx's pool for the document `id`.
  DocumentMatch* Score(SearchContext& ctx, std::string_view id) const;

  uint64_t Size() const;

 private:
  double constant_;
  double boost_;
  SearcherOptions options_;
  double queryNorm_ = 0;
  double queryWeight_ = 1;
  Explanation queryWeightExplanation_;
};

}  // namespace nimbo::search
