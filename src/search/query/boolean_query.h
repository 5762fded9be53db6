#pragma once
// Matches the documents that satisfy "must" (a conjunction), at least the
// "should" disjunction's min of its clauses, and none of "must_not" (a
// disjunction). Any of the three may be absent.

#include <boost/json/object.hpp>
#include <memory>

#include "search/query/conjunction_query.h"
#include "search/query/disjunction_query.h"
#include "search/query/query.h"

namespace nimbo::search {

class BooleanQuery final : public ValidatableQuery, public BoostableQuery {
 public:
  BooleanQuery(std::unique_ptr<ConjunctionQuery> must, std::unique_ptr<DisjunctionQuery> should,
               std::unique_ptr<DisjunctionQuery> mustNot)
      : must_(std::move(must)), should_(std::move(should)), mustNot_(std::move(mustNot)) {}

  // {"must": <conjunction>, "should": <disjunction>, "must_not": <disjunction>,
  //  "boost": ..}. Each clause present is read with ParseQuery; a clause of
  // the wrong type fails with "must clause must be conjunction", "should
  // clause must be disjunction" or "must not clause must be disjunction".
  static Result<std::unique_ptr<BooleanQuery>> Decode(const boost::json::object& json);

  // Null when absent.
  const ConjunctionQuery* Must() const { return must_.get(); }
  const DisjunctionQuery* Should() const { return should_.get(); }
  const DisjunctionQuery* MustNot() const { return mustNot_.get(); }

  // The clauses' validation (must, should, must not), then "boolean query
  // must contain at least one must or should or not must clause".
  Status Validate() const override;
  Result<std::unique_ptr<search::Searcher>> Searcher(index::IndexReader& reader, const mapping::IndexMapping& mapping,
                                                     const SearcherOptions& options) const override;
  void WriteJson(JsonWriter& w) const override;

 private:
  std::unique_ptr<ConjunctionQuery> must_;
  std::unique_ptr<DisjunctionQuery> should_;
  std::unique_ptr<DisjunctionQuery> mustNot_;
};

}  // namespace nimbo::search
