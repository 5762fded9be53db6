#include "search/searcher/multi_term_searcher.h"

#include <algorithm>
#include <span>
#include <utility>

#include "index/index_reader_terms_union.h"
#include "search/searcher/composite_optimization.h"
#include "search/searcher/disjunction_searcher.h"
#include "search/searcher/term_searcher.h"

namespace nimbo::search {
namespace {

// Term searchers for `terms`, appended to `out`; on a failure `out` keeps
// what was built, for the caller to drop (destruction closes them).
Status appendTermSearchers(index::IndexReader& reader, std::span<const std::string> terms, std::string_view field,
                           double boost, const SearcherOptions& options,
                           std::vector<std::unique_ptr<Searcher>>& out) {
  for (const std::string& term : terms) {
    NIMBO_ASSIGN_OR_RETURN(auto searcher, NewTermSearcher(reader, term, field, boost, options));
    out.push_back(std::move(searcher));
  }
  return {};
}

// Closes every searcher of `batch`; the first error.
Status closeAll(std::vector<std::unique_ptr<Searcher>>& batch) {
  Status first;
  for (auto& searcher : batch) {
    if (Status closed = searcher->Close(); !closed && first) first = std::move(closed);
  }
  batch.clear();
  return first;
}

// Folds the terms a batch at a time into one engine-combined postings
// list: each batch's term searchers, with the previous batch's combined
// searcher, are replaced by a single one. Only for unscored searches
// without locations, whose hits carry nothing but their IDs.
Result<std::unique_ptr<Searcher>> foldInBatches(index::IndexReader& reader, const std::vector<std::string>& terms,
                                                std::string_view field, double boost,
                                                const SearcherOptions& options, size_t batchSize) {
  std::unique_ptr<Searcher> combined;
  std::vector<std::unique_ptr<Searcher>> batch;
  batch.reserve(batchSize + 1);
  for (size_t start = 0; start < terms.size(); start += batchSize) {
    const auto slice = std::span(terms).subspan(start, std::min(batchSize, terms.size() - start));
    Status built = appendTermSearchers(reader, slice, field, boost, options, batch);
    if (combined) batch.push_back(std::move(combined));
    if (!built) {
      (void)closeAll(batch);
      return std::unexpected(std::move(built).error());
    }
    if (batch.size() == 1) {
      // A lone term needs no combining: its postings already are the set.
      combined = std::move(batch.front());
      batch.clear();
      continue;
    }
    auto optimized = optimizeCompositeSearcher("disjunction:unadorned", reader, batch, options);
    // The combined postings are the engine's own copy; the batch can go.
    Status closed = closeAll(batch);
    if (!optimized) return std::unexpected(std::move(optimized).error());
    if (*optimized == nullptr) return Fail("unable to optimize");
    combined = *std::move(optimized);
    if (!closed) return std::unexpected(std::move(closed).error());
  }
  return combined;
}

}  // namespace

Result<std::unique_ptr<Searcher>> NewMultiTermSearcher(index::IndexReader& reader,
                                                       const std::vector<std::string>& terms, std::string_view field,
                                                       double boost, const SearcherOptions& options, bool limit) {
  const bool bare = !options.Scoring() && !options.IncludeTermVectors;
  // Hits that carry nothing but their IDs: an engine that can union the
  // terms' postings in one pass answers them all with one reader.
  if (bare && terms.size() > 1) {
    if (auto* unionReader = dynamic_cast<index::IndexReaderTermsUnion*>(&reader)) {
      NIMBO_ASSIGN_OR_RETURN(auto docs, unionReader->TermsUnionReader(field, terms));
      if (docs) return NewTermSearcherFromReader(reader, std::move(docs), "", field, boost, options);
    }
  }
  if (const size_t maxClauses = DisjunctionMaxClauseCount(); maxClauses != 0 && terms.size() > maxClauses) {
    if (bare) {
      return foldInBatches(reader, terms, field, boost, options, maxClauses);
    }
    if (limit) return Fail(TooManyClausesError(field, terms.size(), maxClauses));
  }
  std::vector<std::unique_ptr<Searcher>> searchers;
  searchers.reserve(terms.size());
  NIMBO_RETURN_IF_ERROR(appendTermSearchers(reader, terms, field, boost, options, searchers));
  return NewDisjunctionSearcher(reader, std::move(searchers), 0, options, limit);
}

}  // namespace nimbo::search
