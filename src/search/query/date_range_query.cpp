/*
 * Decodes, validates and runs a date range query over a numeric field. Start and end arrive as
 * strings and are parsed into NimboQueryTime, and a zero time leaves that side open. Endpoints
 * turns each set side into nanoseconds since the epoch, then into the double that the numeric
 * range searcher takes. It rejects instants whose nanoseconds would not fit an int64. Validate and
 * Searcher both go through Endpoints, so a query that validates builds its searcher from the same
 * bounds.
 */
#include "search/query/date_range_query.h"

#include <fmt/format.h>

#include <limits>
#include <string_view>

#include "numeric/float_sortable.h"
#include "search/query/member_decoder.h"
#include "search/searcher/numeric_range_searcher.h"
#include "util/json_writer.h"

namespace nimbo::search {
namespace {

// The instants whose nanoseconds since the epoch fit an int64, rounded
// inwards to whole days and seconds.
constexpr int64_t kMinCompatibleSeconds = -9217238400;  // 1677-12-01T00:00:00Z
constexpr int64_t kMaxCompatibleSeconds = 9223329599;   // 2262-04-11T11:59:59Z

bool compatible(const Instant& t) {
  // Anything below the minimum is refused outright. At the top, the last second counts only at its
  // first nanosecond: kMaxCompatibleSeconds with nanos 1 is refused.
  if (t.unixSeconds < kMinCompatibleSeconds) return false;
  return t.unixSeconds < kMaxCompatibleSeconds || (t.unixSeconds == kMaxCompatibleSeconds && t.nanos == 0);
}

// An instant as messages show it: 2021-03-04 05:06:07.5 +0000 UTC.
std::string instantText(const Instant& t) {
  return analysis::datetime::FormatWithLayout(t, "2006-01-02 15:04:05.999999999 -0700 MST");
}

Result<NimboQueryTime> decodeTime(const boost::json::value* value, std::string_view member) {
  // An absent member gives the zero time, which leaves that side of the range open.
  if (value == nullptr) return NimboQueryTime{};
  // Only strings are accepted; a number fails with the unmarshal error naming this member.
  if (!value->is_string()) return Fail(UnmarshalError(*value, "DateRangeQuery", member, "string"));
  return NimboQueryTime::Parse(std::string_view(value->get_string().data(), value->get_string().size()));
}

}  // namespace

Result<std::unique_ptr<DateRangeQuery>> DateRangeQuery::Decode(const boost::json::object& json) {
  // Both inclusive flags start unset, and WriteJson leaves unset flags out.
  auto query = std::make_unique<DateRangeQuery>(NimboQueryTime{}, NimboQueryTime{}, std::nullopt, std::nullopt);
  const boost::json::value* start = nullptr;
  const boost::json::value* end = nullptr;
  NIMBO_RETURN_IF_ERROR(DecodeMembers(json, "DateRangeQuery",
                                      {{"start", &start},
                                       {"end", &end},
                                       {"inclusive_start", &query->inclusiveStart_},
                                       {"inclusive_end", &query->inclusiveEnd_},
                                       {"field", &query->field_},
                                       {"boost", &query->boost_}}));
  NIMBO_ASSIGN_OR_RETURN(query->start_, decodeTime(start, "start"));
  NIMBO_ASSIGN_OR_RETURN(query->end_, decodeTime(end, "end"));
  return query;
}

Result<DateRangeQuery::Bounds> DateRangeQuery::Endpoints() const {
  // Open sides default to the infinities, so an end-only query has Min at negative infinity.
  Bounds bounds{-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
  if (!start_.IsZero()) {
    if (!compatible(start_.Time)) {
      return Fail(fmt::format("invalid/unsupported date range, start: {}", instantText(start_.Time)));
    }
    // UnixNano is taken only after compatible() has bounded the instant to int64 nanoseconds.
    // Int64ToFloat64 then gives the double that the searcher compares.
    bounds.Min = numeric::Int64ToFloat64(start_.Time.UnixNano());
  }
  if (!end_.IsZero()) {
    if (!compatible(end_.Time)) {
      return Fail(fmt::format("invalid/unsupported date range, end: {}", instantText(end_.Time)));
    }
    bounds.Max = numeric::Int64ToFloat64(end_.Time.UnixNano());
  }
  return bounds;
}

Status DateRangeQuery::Validate() const {
  // Two open sides are refused before any range check.
  if (start_.IsZero() && end_.IsZero()) return Fail("must specify start or end");
  // The bounds are discarded here; only the error from Endpoints matters.
  NIMBO_RETURN_IF_ERROR(Endpoints());
  return {};
}

Result<std::unique_ptr<search::Searcher>> DateRangeQuery::Searcher(index::IndexReader& reader,
                                                                  const mapping::IndexMapping& mapping,
                                                                  const SearcherOptions& options) const {
  // The range check repeats here, so a query that was never validated still fails instead of
  // building a searcher.
  NIMBO_ASSIGN_OR_RETURN(const Bounds bounds, Endpoints());
  // The inclusive flags are passed on as optionals, so the numeric range searcher decides what an
  // unset flag means.
  return NewNumericRangeSearcher(reader, bounds.Min, bounds.Max, inclusiveStart_, inclusiveEnd_, SearchField(mapping),
                                 Boost(), options);
}

void DateRangeQuery::WriteJson(JsonWriter& w) const {
  // Start and end are always written, open sides included, in their String() form.
  w.BeginObject().Key("start").String(start_.String()).Key("end").String(end_.String());
  if (inclusiveStart_) w.Key("inclusive_start").Bool(*inclusiveStart_);
  if (inclusiveEnd_) w.Key("inclusive_end").Bool(*inclusiveEnd_);
  WriteField(w);
  WriteBoost(w);
  w.EndObject();
}

}  // namespace nimbo::search
