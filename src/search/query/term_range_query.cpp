/*
 * Builds a term-range query from JSON, checks it, turns it into a term-range searcher and writes
 * it back as JSON. Every step treats an empty bound string as an open side. Decode starts with
 * empty bounds, Validate rejects a query whose bounds are both still empty, Searcher passes an
 * empty bound as nullopt, and WriteJson leaves empty bounds out.
 */
#include "search/query/term_range_query.h"

#include "search/query/member_decoder.h"
#include "search/searcher/term_range_searcher.h"
#include "util/json_writer.h"

namespace nimbo::search {

Result<std::unique_ptr<TermRangeQuery>> TermRangeQuery::Decode(const boost::json::object& json) {
  // Starts with empty bounds and unset flags, so a member the JSON leaves out stays an open side
  // or lets the searcher pick the default.
  auto query = std::make_unique<TermRangeQuery>(std::string(), std::string(), std::nullopt, std::nullopt);
  NIMBO_RETURN_IF_ERROR(DecodeMembers(json, "TermRangeQuery",
                                      {{"min", &query->min_},
                                       {"max", &query->max_},
                                       {"inclusive_min", &query->inclusiveMin_},
                                       {"inclusive_max", &query->inclusiveMax_},
                                       {"field", &query->field_},
                                       {"boost", &query->boost_}}));
  return query;
}

Status TermRangeQuery::Validate() const {
  // An explicit empty string cannot be told apart from a missing bound, so {"min": ""} on its own
  // fails here as well.
  if (min_.empty() && max_.empty()) return Fail("term range query must specify min or max");
  return {};
}

Result<std::unique_ptr<search::Searcher>> TermRangeQuery::Searcher(index::IndexReader& reader,
                                                                  const mapping::IndexMapping& mapping,
                                                                  const SearcherOptions& options) const {
  // An empty bound is an open side.
  const auto bound = [](const std::string& b) { return b.empty() ? std::nullopt : std::optional<std::string_view>(b); };
  // For example, min "a" and max "" reach the searcher as ("a", nullopt), which means every term
  // from "a" upwards. Unset inclusive flags pass through as nullopt.
  return NewTermRangeSearcher(reader, bound(min_), bound(max_), inclusiveMin_, inclusiveMax_, SearchField(mapping),
                              Boost(), options);
}

void TermRangeQuery::WriteJson(JsonWriter& w) const {
  w.BeginObject();
  if (!min_.empty()) w.Key("min").String(min_);
  if (!max_.empty()) w.Key("max").String(max_);
  // Flags are written only when set, so an unset flag stays unset after a decode and write round
  // trip instead of becoming an explicit false.
  if (inclusiveMin_) w.Key("inclusive_min").Bool(*inclusiveMin_);
  if (inclusiveMax_) w.Key("inclusive_max").Bool(*inclusiveMax_);
  WriteField(w);
  WriteBoost(w);
  w.EndObject();
}

}  // namespace nimbo::search
