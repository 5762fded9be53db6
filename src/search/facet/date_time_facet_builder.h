#pragma once
// Counts the instants of a date-time field into named ranges [start, end),
// either bound open when absent. The field's full-precision terms hold
// nanoseconds since the Unix epoch; other terms are passed over, as in the
// numeric facet.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "search/facet/facet_builder.h"
#include "search/facet/named_ranges.h"
#include "util/instant.h"

namespace nimbo::search {

struct DateTimeBounds {
  std::optional<Instant> Start;
  std::optional<Instant> End;

  // `unixNanos`: nanoseconds since the epoch. Bounds may lie outside the
  // years a 64-bit nanosecond count reaches; they are compared exactly.
  bool Contains(int64_t unixNanos) const;
};

class DateTimeFacetBuilder final : public FieldFacetBuilder {
 public:
  DateTimeFacetBuilder(std::string field, int size) : FieldFacetBuilder(std::move(field), size) {}

  void AddRange(std::string name, std::optional<Instant> start, std::optional<Instant> end);

  FacetResult Result() const override;
  uint64_t Size() const override;

 private:
  void count(std::string_view term) override;

  NamedRanges<DateTimeBounds> ranges_;
};

std::unique_ptr<DateTimeFacetBuilder> NewDateTimeFacetBuilder(std::string field, int size);

}  // namespace nimbo::search
