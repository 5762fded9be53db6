#pragma once
// Matches the documents that at least `min` of the disjuncts match (one
// when min is 0).

#include <boost/json/object.hpp>
#include <memory>
#include <vector>

#include "search/query/query.h"

namespace nimbo::search {

class DisjunctionQuery final : public ValidatableQuery, public BoostableQuery {
 public:
  DisjunctionQuery(std::vector<std::unique_ptr<Query>> disjuncts, double min)
      : disjuncts_(std::move(disjuncts)), min_(min) {}

  // {"disjuncts": [<query>, ..], "boost": .., "min": ..}; each disjunct is
  // read with ParseQuery, the first error wins.
  static Result<std::unique_ptr<DisjunctionQuery>> Decode(const boost::json::object& json);

  const std::vector<std::unique_ptr<Query>>& Disjuncts() const { return disjuncts_; }
  double Min() const { return min_; }
  // Set by the query-string parser: disjuncts that can match nothing are
  // then left out of the searcher.
  void SetQueryStringMode(bool on) { queryStringMode_ = on; }

  // "disjunction query has fewer than the minimum number of clauses to
  // satisfy" when there are fewer disjuncts than min (truncated), then each
  // disjunct's validation in order.
  Status Validate() const override;
  Result<std::unique_ptr<search::Searcher>> Searcher(index::IndexReader& reader, const mapping::IndexMapping& mapping,
                                                     const SearcherOptions& options) const override;
  void WriteJson(JsonWriter& w) const override;

 private:
  std::vector<std::unique_ptr<Query>> disjuncts_;
  double min_ = 0;
  bool queryStringMode_ = false;
};

}  // namespace nimbo::search
