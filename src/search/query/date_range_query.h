#pragma once
// Matches the documents whose date-time field lies in a range. A zero
// start or end (absent in the JSON form) is unbounded.

#include <boost/json/object.hpp>
#include <memory>
#include <optional>

#include "search/query/nimbo_query_time.h"
#include "search/query/query.h"

namespace nimbo::search {

class DateRangeQuery final : public ValidatableQuery, public BoostableQuery, public FieldableQuery {
 public:
  DateRangeQuery(NimboQueryTime start, NimboQueryTime end, std::optional<bool> inclusiveStart,
                 std::optional<bool> inclusiveEnd)
      : start_(std::move(start)), end_(std::move(end)), inclusiveStart_(inclusiveStart), inclusiveEnd_(inclusiveEnd) {}

  // {"start": .., "end": .., "inclusive_start": .., "inclusive_end": .., "field": .., "boost": ..}
  // Dates are read by the query date-time parser; its error is returned.
  static Result<std::unique_ptr<DateRangeQuery>> Decode(const boost::json::object& json);

  const NimboQueryTime& Start() const { return start_; }
  const NimboQueryTime& End() const { return end_; }
  std::optional<bool> InclusiveStart() const { return inclusiveStart_; }
  std::optional<bool> InclusiveEnd() const { return inclusiveEnd_; }

  // The bounds as the numeric range searcher takes them: nanoseconds since
  // the Unix epoch, as the double whose sortable form is that integer; -inf
  // for a zero start and +inf for a zero end. A given endpoint must lie in
  // 1677-12-01T00:00:00Z .. 2262-04-11T11:59:59Z (nanoseconds outside do
  // not fit 64 bits), else "invalid/unsupported date range, start: <start>"
  // or the same for the end.
  struct Bounds {
    double Min;
    double Max;
  };
  Result<Bounds> Endpoints() const;

  // "must specify start or end", then the checks of Endpoints.
  Status Validate() const override;
  Result<std::unique_ptr<search::Searcher>> Searcher(index::IndexReader& reader, const mapping::IndexMapping& mapping,
                                                     const SearcherOptions& options) const override;
  void WriteJson(JsonWriter& w) const override;

 private:
  NimboQueryTime start_;
  NimboQueryTime end_;
  std::optional<bool> inclusiveStart_;
  std::optional<bool> inclusiveEnd_;
};

}  // namespace nimbo::search
