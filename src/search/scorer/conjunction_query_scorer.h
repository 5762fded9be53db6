#pragma once
// Scores a document that every child of a conjunction (or the must and
// should children of a boolean searcher) matched: the sum of their scores.
// Stateless apart from the options; one search, one thread.

#include <span>

#include "search/document_match.h"
#include "search/search_context.h"
#include "search/searcher_options.h"

namespace nimbo::search {

class ConjunctionQueryScorer {
 public:
  explicit ConjunctionQueryScorer(const SearcherOptions& options) : options_(options) {}

  // The first constituent, carrying the sum of the scores, the combined
  // explanation and every constituent's occurrences. REQUIRES: at least
  // one constituent.
  DocumentMatch* Score(SearchContext& ctx, std::span<DocumentMatch* const> constituents) const;

 private:
  SearcherOptions options_;
};

}  // namespace nimbo::search
