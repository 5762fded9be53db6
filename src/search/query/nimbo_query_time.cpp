/*
 * Parses query date-times with the named parser from the process-wide cache and formats them back
 * in the query layout.
 */
#include "search/query/nimbo_query_time.h"

#include "analysis/date_time_parser.h"
#include "registry/cache.h"

namespace nimbo::search {

Result<NimboQueryTime> NimboQueryTime::Parse(std::string_view text) {
  NIMBO_ASSIGN_OR_RETURN(auto parser, registry::ProcessCache().Named<analysis::DateTimeParser>(QueryDateTimeParser));
  NIMBO_ASSIGN_OR_RETURN(Instant instant, parser->ParseDateTime(text));
  return NimboQueryTime{std::move(instant)};
}

// Formats Time even when it is the zero instant, so an absent bound is written as that literal
// date.
std::string NimboQueryTime::String() const {
  return analysis::datetime::FormatWithLayout(Time, QueryDateTimeFormat);
}

}  // namespace nimbo::search
