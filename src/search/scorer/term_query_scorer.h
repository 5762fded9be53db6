#pragma once
// TF-IDF score of one term in one field: tf × norm × idf for each posting,
// multiplied by the query weight (boost × idf × queryNorm) once a compound
// searcher has pushed a query norm down. Owned by its term searcher; one
// search, one thread.

#include <cstdint>
#include <string>
#include <string_view>

#include "index/term_field_doc.h"
#include "search/document_match.h"
#include "search/explanation.h"
#include "search/search_context.h"
#include "search/searcher_options.h"

namespace nimbo::search {

class TermQueryScorer {
 public:
  // `docTotal` documents in the index, `docTerm` of them holding the term.
  TermQueryScorer(std::string_view term, std::string_view field, double boost, uint64_t docTotal,
                  uint64_t docTerm, const SearcherOptions& options);

  // (boost × idf)²
  double Weight() const;
  void SetQueryNorm(double norm);

  // A hit from ctx's pool carrying the posting's ID, score, explanation
  // (when asked for) and occurrences (when the posting has them).
  DocumentMatch* Score(SearchContext& ctx, const index::TermFieldDoc& tfd) const;

  double Idf() const { return idf_; }
  uint64_t Size() const;

 private:
  Explanation fieldWeightExplanation(double score, double tf, const index::TermFieldDoc& tfd) const;
  void addLocations(DocumentMatch& hit, const index::TermFieldDoc& tfd) const;

  std::string queryTerm_;
  std::string queryField_;
  double queryBoost_;
  uint64_t docTerm_;
  uint64_t docTotal_;
  double idf_;
  SearcherOptions options_;
  Explanation idfExplanation_;
  bool includeScore_;
  double queryNorm_ = 0;
  double queryWeight_ = 1;
  Explanation queryWeightExplanation_;
};

}  // namespace nimbo::search
