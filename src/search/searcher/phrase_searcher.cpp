/*
 * Finds a phrase in two stages. A conjunction over one searcher per non-gap position (a term
 * searcher, or a disjunction of its alternatives) yields the documents that hold every position.
 * PhraseMatcher then keeps only those whose locations line up. The searcher stays one candidate
 * ahead in currMust_, which the first Next or Advance sets up; candidates come from and return to
 * the context's pool.
 */
#include "search/searcher/phrase_searcher.h"

#include <fmt/format.h>

#include <cmath>
#include <utility>

#include "search/searcher/compound_searcher.h"
#include "search/searcher/conjunction_searcher.h"
#include "search/searcher/disjunction_searcher.h"
#include "search/searcher/term_searcher.h"

namespace nimbo::search {

PhraseSearcher::PhraseSearcher(std::unique_ptr<Searcher> mustSearcher, std::vector<std::vector<std::string>> terms)
    : mustSearcher_(std::move(mustSearcher)), matcher_(std::move(terms)) {}

// The searcher closes itself on destruction, ignoring any error.
PhraseSearcher::~PhraseSearcher() { (void)Close(); }

Status PhraseSearcher::initSearchers(SearchContext& ctx) {
  NIMBO_ASSIGN_OR_RETURN(currMust_, mustSearcher_->Next(ctx));
  initialized_ = true;
  return {};
}

Result<DocumentMatch*> PhraseSearcher::Next(SearchContext& ctx) {
  if (!initialized_) NIMBO_RETURN_IF_ERROR(initSearchers(ctx));
  while (currMust_ != nullptr) {
    DocumentMatch* result = matcher_.Check(*currMust_) ? currMust_ : nullptr;
    // A rejected candidate returns to the pool; an accepted one passes to the caller.
    if (result == nullptr) ctx.DocumentMatchPool->Put(currMust_);
    currMust_ = nullptr;
    // The next candidate is fetched before returning, so currMust_ is always the candidate after
    // the hit handed out.
    NIMBO_ASSIGN_OR_RETURN(currMust_, mustSearcher_->Next(ctx));
    if (result != nullptr) return result;
  }
  return nullptr;
}

Result<DocumentMatch*> PhraseSearcher::Advance(SearchContext& ctx, std::string_view id) {
  if (!initialized_) NIMBO_RETURN_IF_ERROR(initSearchers(ctx));
  if (currMust_ == nullptr) return nullptr;
  // Only a candidate before `id` is dropped for a seek; one at or past it is checked as it stands.
  if (index::Compare(currMust_->IndexInternalID, id) < 0) {
    ctx.DocumentMatchPool->Put(currMust_);
    currMust_ = nullptr;
    NIMBO_ASSIGN_OR_RETURN(currMust_, mustSearcher_->Advance(ctx, id));
  }
  return Next(ctx);
}

uint64_t PhraseSearcher::Size() const { return sizeof(*this) + mustSearcher_->Size() + matcher_.Size(); }

Result<std::unique_ptr<Searcher>> NewPhraseSearcher(index::IndexReader& reader, const std::vector<std::string>& terms,
                                                    std::string_view field, const SearcherOptions& options) {
  std::vector<std::vector<std::string>> positions;
  positions.reserve(terms.size());
  // Each term becomes a position with a single alternative.
  for (const auto& term : terms) positions.push_back({term});
  return NewMultiPhraseSearcher(reader, positions, field, options);
}

Result<std::unique_ptr<Searcher>> NewMultiPhraseSearcher(index::IndexReader& reader,
                                                         const std::vector<std::vector<std::string>>& terms,
                                                         std::string_view field, const SearcherOptions& options) {
  // The check needs every term's locations.
  SearcherOptions withLocations = options;
  withLocations.IncludeTermVectors = true;
  // Searchers built so far are closed, quietly, if a later one fails.
  SearcherList positions;
  for (const auto& alternatives : terms) {
    // Gap positions get no searcher; the full `terms`, gaps included, still go to the matcher at
    // the end.
    if (alternatives.empty() || (alternatives.size() == 1 && alternatives[0].empty())) continue;
    SearcherList termSearchers;
    for (const auto& term : alternatives) {
      if (term.empty()) continue;
      auto searcher = NewTermSearcher(reader, term, field, 1.0, withLocations);
      if (!searcher) {
        return Fail(fmt::format("phrase searcher error building term searcher: {}", searcher.error().message()));
      }
      termSearchers.push_back(std::move(*searcher));
    }
    // A single alternative needs no disjunction; its term searcher stands for the position.
    if (alternatives.size() == 1) {
      positions.push_back(std::move(termSearchers.front()));
      continue;
    }
    // With a minimum of 1, a document needs just one of the alternatives.
    auto disjunction = NewDisjunctionSearcher(reader, std::move(termSearchers), 1, withLocations);
    if (!disjunction) {
      return Fail(fmt::format("phrase searcher error building term position disjunction searcher: {}",
                              disjunction.error().message()));
    }
    positions.push_back(std::move(*disjunction));
  }
  auto conjunction = NewConjunctionSearcher(reader, std::move(positions), withLocations);
  if (!conjunction) {
    return Fail(fmt::format("phrase searcher error building conjunction searcher: {}", conjunction.error().message()));
  }
  std::unique_ptr<Searcher>& must = *conjunction;
  // The conjunction is normalised by its own weight: a weight of 4 gives a norm of 0.5.
  must->SetQueryNorm(1.0 / std::sqrt(must->Weight()));
  return std::make_unique<PhraseSearcher>(std::move(must), terms);
}

}  // namespace nimbo::search
