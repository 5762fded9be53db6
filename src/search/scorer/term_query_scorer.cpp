/*
 * Computes classic TF-IDF for one term in one field. The constructor fixes idf from the document
 * counts and prepares its explanation. Weight reports (boost × idf)² so a compound searcher can
 * derive a query norm. SetQueryNorm then stores boost × idf × norm as queryWeight_, which Score
 * multiplies into each posting's tf × norm × idf. Score takes a hit from the context's pool and
 * fills its ID, its score and explanation when asked for, and its term locations when the posting
 * carries vectors. addLocations reuses the location slots the pooled hit already holds.
 */
#include "search/scorer/term_query_scorer.h"

#include <fmt/format.h>

#include <cmath>

#include "search/scorer/sqrt_cache.h"

namespace nimbo::search {

// idf = 1 + ln(docTotal / (docTerm + 1)). For example, 100 documents with 9 holding the term give
// 1 + ln 10 ≈ 3.30.
TermQueryScorer::TermQueryScorer(std::string_view term, std::string_view field, double boost,
                                 uint64_t docTotal, uint64_t docTerm, const SearcherOptions& options)
    : queryTerm_(term),
      queryField_(field),
      queryBoost_(boost),
      docTerm_(docTerm),
      docTotal_(docTotal),
      idf_(1.0 + std::log(static_cast<double>(docTotal) / static_cast<double>(docTerm + 1))),
      options_(options),
      includeScore_(options.Scoring()) {
  if (options_.Explain) {
    idfExplanation_ = {idf_, fmt::format("idf(docFreq={}, maxDocs={})", docTerm_, docTotal_), {}};
  }
}

// For example, boost 2 and idf 3.30 give 6.60² ≈ 43.6. A compound searcher adds such weights
// across its children.
double TermQueryScorer::Weight() const {
  const double sum = queryBoost_ * idf_;
  return sum * sum;
}

void TermQueryScorer::SetQueryNorm(double norm) {
  queryNorm_ = norm;
  // With norm 0.141, this becomes 2 × 3.30 × 0.141 ≈ 0.93.
  queryWeight_ = queryBoost_ * idf_ * queryNorm_;
  if (options_.Explain) {
    queryWeightExplanation_ = {
        queryWeight_,
        fmt::format("queryWeight({}:{}^{:f}), product of:", queryField_, queryTerm_, queryBoost_),
        {{queryBoost_, "boost", {}}, idfExplanation_, {queryNorm_, "queryNorm", {}}}};
  }
}

Explanation TermQueryScorer::fieldWeightExplanation(double score, double tf,
                                                    const index::TermFieldDoc& tfd) const {
  // The tf message has no closing parenthesis: it is the text clients see.
  return {score,
          fmt::format("fieldWeight({}:{} in {}), product of:", queryField_, queryTerm_, tfd.ID),
          {{tf, fmt::format("tf(termFreq({}:{})={}", queryField_, queryTerm_, tfd.Freq), {}},
           {tfd.Norm, fmt::format("fieldNorm(field={}, doc={})", queryField_, tfd.ID), {}},
           idfExplanation_}};
}

DocumentMatch* TermQueryScorer::Score(SearchContext& ctx, const index::TermFieldDoc& tfd) const {
  DocumentMatch* hit = ctx.DocumentMatchPool->Get();
  // When neither scoring nor an explanation is wanted, the tf-idf arithmetic is skipped and the
  // hit's Score is not touched.
  if (includeScore_ || options_.Explain) {
    const double tf = SqrtOfFrequency(tfd.Freq);
    // For example, frequency 4 gives tf 2; with norm 0.5 and idf 3.30 the score is 3.30.
    double score = tf * tfd.Norm * idf_;
    if (options_.Explain) {
      Explanation explanation = fieldWeightExplanation(score, tf, tfd);
      // Exact equality with 1.0 holds until a query norm is pushed down, so a lone term searcher
      // scores without the query-weight factor.
      if (queryWeight_ != 1.0) {
        score *= queryWeight_;
        explanation = {score,
                       fmt::format("weight({}:{}^{:f} in {}), product of:", queryField_, queryTerm_,
                                   queryBoost_, tfd.ID),
                       {queryWeightExplanation_, std::move(explanation)}};
      }
      hit->Expl = std::make_unique<Explanation>(std::move(explanation));
    } else if (queryWeight_ != 1.0) {
      score *= queryWeight_;
    }
    // With Explain on and scoring off, the score is computed only to fill the explanation.
    if (includeScore_) hit->Score = score;
  }
  // The ID is appended, so the pooled hit must arrive with an empty ID.
  hit->IndexInternalID.append(tfd.ID);
  if (!tfd.Vectors.empty()) addLocations(*hit, tfd);
  return hit;
}

void TermQueryScorer::addLocations(DocumentMatch& hit, const index::TermFieldDoc& tfd) const {
  // The reservation adds to the current size, since the hit may already carry locations.
  hit.FieldTermLocations.Reserve(hit.FieldTermLocations.size() + tfd.Vectors.size());
  for (const index::TermFieldVector& vector : tfd.Vectors) {
    // The slot may hold buffers from an earlier life of the hit; assign()
    // reuses them.
    FieldTermLocation& entry = hit.FieldTermLocations.Add();
    entry.Field.assign(vector.Field);
    entry.Term.assign(queryTerm_);
    entry.Location.Pos = vector.Pos;
    entry.Location.Start = vector.Start;
    entry.Location.End = vector.End;
    entry.Location.ArrayPositions.assign(vector.ArrayPositions.begin(), vector.ArrayPositions.end());
  }
}

uint64_t TermQueryScorer::Size() const {
  // The estimate adds the owned strings and both explanations to the fixed object size.
  return sizeof(*this) + queryTerm_.size() + queryField_.size() + options_.Score.size() +
         idfExplanation_.Size() + queryWeightExplanation_.Size();
}

}  // namespace nimbo::search
