/*
 * Gives every yielded document the same score. Until SetQueryNorm runs, queryWeight_ stays 1 and
 * the constant passes through unchanged. SetQueryNorm precomputes the weight and its explanation
 * once, so Score only multiplies and, when explaining, wraps that explanation for each hit.
 */
#include "search/scorer/constant_scorer.h"

#include <fmt/format.h>

namespace nimbo::search {

ConstantScorer::ConstantScorer(double constant, double boost, const SearcherOptions& options)
    : constant_(constant), boost_(boost), options_(options) {}

void ConstantScorer::SetQueryNorm(double norm) {
  queryNorm_ = norm;
  // For example, boost 2 and norm 0.25 give a query weight of 0.5.
  queryWeight_ = boost_ * queryNorm_;
  if (options_.Explain) {
    queryWeightExplanation_ = {queryWeight_,
                               fmt::format("ConstantScore()^{:f}, product of:", boost_),
                               {{boost_, "boost", {}}, {queryNorm_, "queryNorm", {}}}};
  }
}

DocumentMatch* ConstantScorer::Score(SearchContext& ctx, std::string_view id) const {
  double score = constant_;
  DocumentMatch* hit = ctx.DocumentMatchPool->Get();
  if (options_.Explain) {
    Explanation explanation{score, "ConstantScore()", {}};
    // A weight of exactly 1.0 skips both the multiply and the "weight" wrapper, leaving the
    // explanation as a bare ConstantScore().
    if (queryWeight_ != 1.0) {
      score *= queryWeight_;
      explanation = {score,
                     fmt::format("weight(^{:f}), product of:", boost_),
                     {queryWeightExplanation_, std::move(explanation)}};
    }
    hit->Expl = std::make_unique<Explanation>(std::move(explanation));
  } else if (queryWeight_ != 1.0) {
    score *= queryWeight_;
  }
  // The ID is appended, so the pooled hit must arrive with an empty ID.
  hit->IndexInternalID.append(id);
  hit->Score = score;
  return hit;
}

uint64_t ConstantScorer::Size() const {
  return sizeof(*this) + options_.Score.size() + queryWeightExplanation_.Size();
}

}  // namespace nimbo::search
