/*
 * Combines up to three children: must, should and must-not. The candidate document comes from the
 * must child, or from the should child when there is no must child. On the first Next or Advance,
 * initSearchers primes each child with one hit. For each candidate, the must-not and should
 * children are advanced to it and compared. The candidate is dropped if must-not sits on it. It is
 * scored with the should hit when should matches, and scored on must alone when should's Min() is
 * 0 or there is no should child. Otherwise the leader moves on. Matches are summed by
 * ConjunctionQueryScorer. NewBooleanSearcher pushes the query norm into the children before
 * construction.
 */
#include "search/searcher/boolean_searcher.h"

#include <cmath>
#include <span>

namespace nimbo::search {

namespace {

// A child's current hit is absent or before `id`.
bool behind(const DocumentMatch* curr, std::string_view id) {
  // A missing hit counts as behind, so that child is asked to advance.
  return curr == nullptr || index::Compare(curr->IndexInternalID, id) < 0;
}

}  // namespace

BooleanSearcher::BooleanSearcher(std::unique_ptr<Searcher> must, std::unique_ptr<Searcher> should,
                                 std::unique_ptr<Searcher> mustNot, const SearcherOptions& options)
    : mustSearcher_(std::move(must)),
      shouldSearcher_(std::move(should)),
      mustNotSearcher_(std::move(mustNot)),
      scorer_(options) {}

BooleanSearcher::~BooleanSearcher() { (void)Close(); }

Status BooleanSearcher::Close() {
  Status first;
  for (const auto* child : {&mustSearcher_, &shouldSearcher_, &mustNotSearcher_}) {
    if (*child == nullptr) continue;
    // Every child is closed even after a failure; only the first failing Status is kept.
    if (auto closed = (*child)->Close(); !closed && first) first = std::move(closed);
  }
  return first;
}

uint64_t BooleanSearcher::Count() const {
  return (mustSearcher_ ? mustSearcher_->Count() : 0) + (shouldSearcher_ ? shouldSearcher_->Count() : 0);
}

double BooleanSearcher::Weight() const {
  return (mustSearcher_ ? mustSearcher_->Weight() : 0) + (shouldSearcher_ ? shouldSearcher_->Weight() : 0);
}

int BooleanSearcher::DocumentMatchPoolSize() const {
  // The three extra slots are the current hits this searcher holds, one per child, on top of what
  // the children need.
  int size = 3;
  for (const auto* child : {&mustSearcher_, &shouldSearcher_, &mustNotSearcher_}) {
    if (*child) size += (*child)->DocumentMatchPoolSize();
  }
  return size;
}

void BooleanSearcher::SetQueryNorm(double norm) {
  if (mustSearcher_) mustSearcher_->SetQueryNorm(norm);
  if (shouldSearcher_) shouldSearcher_->SetQueryNorm(norm);
}

uint64_t BooleanSearcher::Size() const {
  uint64_t size = sizeof(*this) + currentID_.size();
  for (const auto* child : {&mustSearcher_, &shouldSearcher_, &mustNotSearcher_}) {
    if (*child) size += (*child)->Size();
  }
  return size;
}

void BooleanSearcher::updateCurrentID() {
  // When the candidate hit is null, hasCandidate_ goes false and Next ends the search.
  const DocumentMatch* candidate = mustSearcher_ ? currMust_ : currShould_;
  hasCandidate_ = candidate != nullptr;
  if (hasCandidate_) currentID_.assign(candidate->IndexInternalID);
}

Status BooleanSearcher::initSearchers(SearchContext& ctx) {
  if (mustSearcher_) {
    NIMBO_ASSIGN_OR_RETURN(currMust_, mustSearcher_->Next(ctx));
  }
  if (shouldSearcher_) {
    NIMBO_ASSIGN_OR_RETURN(currShould_, shouldSearcher_->Next(ctx));
  }
  if (mustNotSearcher_) {
    NIMBO_ASSIGN_OR_RETURN(currMustNot_, mustNotSearcher_->Next(ctx));
  }
  updateCurrentID();
  initialized_ = true;
  return {};
}

Status BooleanSearcher::advanceNextMust(SearchContext& ctx, const DocumentMatch* skip) {
  Searcher& leader = mustSearcher_ ? *mustSearcher_ : *shouldSearcher_;
  DocumentMatch*& curr = mustSearcher_ ? currMust_ : currShould_;
  // score passes the hit it returns as skip, so that hit goes to the caller instead of back into
  // the pool.
  if (curr != skip) ctx.DocumentMatchPool->Put(curr);
  curr = nullptr;
  NIMBO_ASSIGN_OR_RETURN(curr, leader.Next(ctx));
  updateCurrentID();
  return {};
}

Result<DocumentMatch*> BooleanSearcher::score(SearchContext& ctx, bool withShould) {
  size_t n = 0;
  if (currMust_ != nullptr) matches_[n++] = currMust_;
  // The must hit comes first when present, so the scorer returns it and the should hit stays held
  // for the next comparison.
  if (withShould) matches_[n++] = currShould_;
  DocumentMatch* result = scorer_.Score(ctx, std::span<DocumentMatch* const>(matches_.data(), n));
  NIMBO_RETURN_IF_ERROR(advanceNextMust(ctx, result));
  return result;
}

Result<DocumentMatch*> BooleanSearcher::Next(SearchContext& ctx) {
  if (done_) return nullptr;
  if (!initialized_) NIMBO_RETURN_IF_ERROR(initSearchers(ctx));
  while (hasCandidate_) {
    if (currMustNot_ != nullptr) {
      // If must-not is behind the candidate, it is advanced to the candidate. Landing exactly on
      // it gives 0; anything else, including running out, counts as after (1).
      int cmp = index::Compare(currMustNot_->IndexInternalID, currentID_);
      if (cmp < 0) {
        ctx.DocumentMatchPool->Put(currMustNot_);
        currMustNot_ = nullptr;
        NIMBO_ASSIGN_OR_RETURN(currMustNot_, mustNotSearcher_->Advance(ctx, currentID_));
        cmp = currMustNot_ != nullptr && currMustNot_->IndexInternalID == currentID_ ? 0 : 1;
      }
      if (cmp == 0) {
        // Excluded.
        NIMBO_RETURN_IF_ERROR(advanceNextMust(ctx, nullptr));
        continue;
      }
    }

    // No should hit counts as after the candidate.
    const int shouldCmp =
        currShould_ != nullptr ? index::Compare(currShould_->IndexInternalID, currentID_) : 1;
    // A should hit behind the candidate catches up through Advance. If it lands on the candidate,
    // both hits are scored. If it misses and should is optional (Min() 0), the must hit is scored
    // alone; otherwise control falls through and the candidate is skipped.
    if (shouldCmp < 0) {
      ctx.DocumentMatchPool->Put(currShould_);
      currShould_ = nullptr;
      NIMBO_ASSIGN_OR_RETURN(currShould_, shouldSearcher_->Advance(ctx, currentID_));
      if (currShould_ != nullptr && currShould_->IndexInternalID == currentID_) return score(ctx, true);
      if (shouldSearcher_->Min() == 0) return score(ctx, false);
    } else if (shouldCmp == 0) {
      return score(ctx, true);
    } else if (shouldSearcher_ == nullptr || shouldSearcher_->Min() == 0) {
      return score(ctx, false);
    }
    // Should is required but does not match this candidate, so the leader moves on and the loop
    // tests its next document.
    NIMBO_RETURN_IF_ERROR(advanceNextMust(ctx, nullptr));
  }
  done_ = true;
  return nullptr;
}

Result<DocumentMatch*> BooleanSearcher::Advance(SearchContext& ctx, std::string_view id) {
  if (done_) return nullptr;
  if (!initialized_) NIMBO_RETURN_IF_ERROR(initSearchers(ctx));
  // The children move only when the candidate is missing or before `id`. For example, with
  // candidate "d", Advance("b") goes straight to Next and returns "d" if it qualifies.
  if (!hasCandidate_ || index::Compare(currentID_, id) < 0) {
    if (mustSearcher_) {
      ctx.DocumentMatchPool->Put(currMust_);
      currMust_ = nullptr;
      NIMBO_ASSIGN_OR_RETURN(currMust_, mustSearcher_->Advance(ctx, id));
    }
    // The should and must-not children do not follow the candidate and may
    // already sit at or past `id`; moving them there again would ask their
    // readers to seek backwards.
    if (shouldSearcher_ && behind(currShould_, id)) {
      ctx.DocumentMatchPool->Put(currShould_);
      currShould_ = nullptr;
      NIMBO_ASSIGN_OR_RETURN(currShould_, shouldSearcher_->Advance(ctx, id));
    }
    if (mustNotSearcher_ && behind(currMustNot_, id)) {
      ctx.DocumentMatchPool->Put(currMustNot_);
      currMustNot_ = nullptr;
      NIMBO_ASSIGN_OR_RETURN(currMustNot_, mustNotSearcher_->Advance(ctx, id));
    }
    updateCurrentID();
  }
  // Next applies the must-not and should checks to whatever candidate the children landed on.
  return Next(ctx);
}

std::unique_ptr<Searcher> NewBooleanSearcher(index::IndexReader& /*reader*/, std::unique_ptr<Searcher> must,
                                             std::unique_ptr<Searcher> should, std::unique_ptr<Searcher> mustNot,
                                             const SearcherOptions& options) {
  const double weight = (must ? must->Weight() : 0) + (should ? should->Weight() : 0);
  // The norm is 1/√(sum of weights). For example, weights 43.6 and 6.4 sum to 50, giving a norm of
  // about 0.141. The must-not child gets no norm because it is never scored.
  const double norm = 1.0 / std::sqrt(weight);
  if (must) must->SetQueryNorm(norm);
  if (should) should->SetQueryNorm(norm);
  return std::make_unique<BooleanSearcher>(std::move(must), std::move(should), std::move(mustNot), options);
}

}  // namespace nimbo::search
