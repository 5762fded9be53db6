#pragma once
// Matches the documents whose number field lies in a range. A missing
// bound is unbounded; a missing inclusive flag takes the searcher's
// default.

#include <boost/json/object.hpp>
#include <memory>
#include <optional>

#include "search/query/query.h"

namespace nimbo::search {

class NumericRangeQuery final : public ValidatableQuery, public BoostableQuery, public FieldableQuery {
 public:
  NumericRangeQuery(std::optional<double> min, std::optional<double> max, std::optional<bool> inclusiveMin,
                    std::optional<bool> inclusiveMax)
      : min_(min), max_(max), inclusiveMin_(inclusiveMin), inclusiveMax_(inclusiveMax) {}

  // {"min": .., "max": .., "inclusive_min": .., "inclusive_max": .., "field": .., "boost": ..}
  static Result<std::unique_ptr<NumericRangeQuery>> Decode(const boost::json::object& json);

  std::optional<double> Min() const { return min_; }
  std::optional<double> Max() const { return max_; }
  std::optional<bool> InclusiveMin() const { return inclusiveMin_; }
  std::optional<bool> InclusiveMax() const { return inclusiveMax_; }

  // "numeric range query must specify min or max"
  Status Validate() const override;
  Result<std::unique_ptr<search::Searcher>> Searcher(index::IndexReader& reader, const mapping::IndexMapping& mapping,
                                                     const SearcherOptions& options) const override;
  void WriteJson(JsonWriter& w) const override;

 private:
  std::optional<double> min_;
  std::optional<double> max_;
  std::optional<bool> inclusiveMin_;
  std::optional<bool> inclusiveMax_;
};

}  // namespace nimbo::search
