/*
 * Turns a date-time facet's terms into nanosecond counts and hands each one to the named ranges,
 * adding what they count to the facet's total. Result then reports the ranges that counted
 * anything, with their bounds as RFC 3339 text. The shared FieldFacetBuilder steps sort and trim
 * the result.
 */
#include "search/facet/date_time_facet_builder.h"

#include "analysis/datetime/layout.h"
#include "search/facet/numeric_facet_builder.h"

namespace nimbo::search {
namespace {

__int128 nanosOf(const Instant& instant) {
  // 128 bits keep seconds times 10^9 from overflowing. For example, 10^10 seconds gives 10^19
  // nanoseconds, above the int64 maximum of about 9.22 × 10^18.
  return static_cast<__int128>(instant.unixSeconds) * 1'000'000'000 + instant.nanos;
}

// RFC 3339 with up to nine fractional digits, in the instant's own zone.
std::optional<std::string> boundText(const std::optional<Instant>& bound) {
  if (!bound) return std::nullopt;
  return analysis::datetime::FormatWithLayout(*bound, analysis::datetime::kRFC3339Nano);
}

}  // namespace

bool DateTimeBounds::Contains(int64_t unixNanos) const {
  const __int128 value = unixNanos;
  // Start is inclusive and End exclusive, and an absent bound lets every value pass on its side.
  return (!Start || value >= nanosOf(*Start)) && (!End || value < nanosOf(*End));
}

void DateTimeFacetBuilder::AddRange(std::string name, std::optional<Instant> start, std::optional<Instant> end) {
  ranges_.Add(std::move(name), DateTimeBounds{.Start = std::move(start), .End = std::move(end)});
}

void DateTimeFacetBuilder::count(std::string_view term) {
  // A term with no full-precision value is passed over uncounted. The hit is still not missing,
  // because UpdateVisitor marked the value seen before calling count.
  if (auto value = FullPrecisionValue(term)) total_ += ranges_.Count(*value);
}

FacetResult DateTimeFacetBuilder::Result() const {
  FacetResult result = emptyResult();
  for (const auto& range : ranges_.Ranges()) {
    // Ranges that counted nothing are left out, so they neither appear in the result nor take a
    // place when it is trimmed.
    if (range.Count == 0) continue;
    result.DateRanges.push_back(DateRangeFacet{.Name = range.Name,
                                               .Start = boundText(range.Bounds.Start),
                                               .End = boundText(range.Bounds.End),
                                               .Count = range.Count});
  }
  return trim(std::move(result));
}

uint64_t DateTimeFacetBuilder::Size() const { return baseSize(sizeof(DateTimeFacetBuilder)) + ranges_.Size(); }

std::unique_ptr<DateTimeFacetBuilder> NewDateTimeFacetBuilder(std::string field, int size) {
  return std::make_unique<DateTimeFacetBuilder>(std::move(field), size);
}

}  // namespace nimbo::search
