#pragma once
// Matches the documents holding a term between two terms in byte order.
// An empty bound is unbounded; a missing inclusive flag takes the
// searcher's default.

#include <boost/json/object.hpp>
#include <memory>
#include <optional>
#include <string>

#include "search/query/query.h"

namespace nimbo::search {

class TermRangeQuery final : public ValidatableQuery, public BoostableQuery, public FieldableQuery {
 public:
  TermRangeQuery(std::string min, std::string max, std::optional<bool> inclusiveMin,
                 std::optional<bool> inclusiveMax)
      : min_(std::move(min)), max_(std::move(max)), inclusiveMin_(inclusiveMin), inclusiveMax_(inclusiveMax) {}

  // {"min": .., "max": .., "inclusive_min": .., "inclusive_max": .., "field": .., "boost": ..}
  static Result<std::unique_ptr<TermRangeQuery>> Decode(const boost::json::object& json);

  const std::string& Min() const { return min_; }
  const std::string& Max() const { return max_; }
  std::optional<bool> InclusiveMin() const { return inclusiveMin_; }
  std::optional<bool> InclusiveMax() const { return inclusiveMax_; }

  // "term range query must specify min or max"
  Status Validate() const override;
  Result<std::unique_ptr<search::Searcher>> Searcher(index::IndexReader& reader, const mapping::IndexMapping& mapping,
                                                     const SearcherOptions& options) const override;
  void WriteJson(JsonWriter& w) const override;

 private:
  std::string min_;
  std::string max_;
  std::optional<bool> inclusiveMin_;
  std::optional<bool> inclusiveMax_;
};

}  // namespace nimbo::search
