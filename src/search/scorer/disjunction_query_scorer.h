#pragma once
// Scores a document that some children of a disjunction matched: the sum
// of their scores times the fraction of children that matched (coord).
// Stateless apart from the options; one search, one thread.

#include <cstddef>
#include <span>

#include "search/document_match.h"
#include "search/search_context.h"
#include "search/searcher_options.h"

namespace nimbo::search {

class DisjunctionQueryScorer {
 public:
  explicit DisjunctionQueryScorer(const SearcherOptions& options) : options_(options) {}

  // The first constituent, carrying sum × countMatch / countTotal, the
  // combined explanation and every constituent's occurrences. REQUIRES:
  // at least one constituent.
  DocumentMatch* Score(SearchContext& ctx, std::span<DocumentMatch* const> constituents, size_t countMatch,
                       size_t countTotal) const;

 private:
  SearcherOptions options_;
};

}  // namespace nimbo::search
