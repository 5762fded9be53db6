#pragma once
// Matches the documents that every conjunct matches.

#include <boost/json/object.hpp>
#include <memory>
#include <vector>

#include "search/query/query.h"

namespace nimbo::search {

class ConjunctionQuery final : public ValidatableQuery, public BoostableQuery {
 public:
  explicit ConjunctionQuery(std::vector<std::unique_ptr<Query>> conjuncts) : conjuncts_(std::move(conjuncts)) {}

  // {"conjuncts": [<query>, ..], "boost": ..}; each conjunct is read with
  // ParseQuery, the first error wins.
  static Result<std::unique_ptr<ConjunctionQuery>> Decode(const boost::json::object& json);

  const std::vector<std::unique_ptr<Query>>& Conjuncts() const { return conjuncts_; }
  // Set by the query-string parser: conjuncts that can match nothing are
  // then left out of the searcher instead of making it match nothing.
  void SetQueryStringMode(bool on) { queryStringMode_ = on; }

  // Each conjunct's validation in order.
  Status Validate() const override;
  Result<std::unique_ptr<search::Searcher>> Searcher(index::IndexReader& reader, const mapping::IndexMapping& mapping,
                                                     const SearcherOptions& options) const override;
  void WriteJson(JsonWriter& w) const override;

 private:
  std::vector<std::unique_ptr<Query>> conjuncts_;
  bool queryStringMode_ = false;
};

}  // namespace nimbo::search
