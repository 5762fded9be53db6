/*
 * Reads a match-none query from JSON, builds a searcher that matches nothing and writes the query
 * back. Decode reads only the boost, so the value under "match_none" is never looked at.
 */
#include "search/query/match_none_query.h"

#include "search/query/member_decoder.h"
#include "search/searcher/match_none_searcher.h"
#include "util/json_writer.h"

namespace nimbo::search {

Result<std::unique_ptr<MatchNoneQuery>> MatchNoneQuery::Decode(const boost::json::object& json) {
  auto query = std::make_unique<MatchNoneQuery>();
  NIMBO_RETURN_IF_ERROR(DecodeMembers(json, "MatchNoneQuery", {{"boost", &query->boost_}}));
  return query;
}

// Neither the mapping nor the options are used; the boost is kept only for the JSON form.
Result<std::unique_ptr<search::Searcher>> MatchNoneQuery::Searcher(index::IndexReader& reader,
                                                                   const mapping::IndexMapping&,
                                                                   const SearcherOptions&) const {
  return NewMatchNoneSearcher(reader);
}

void MatchNoneQuery::WriteJson(JsonWriter& w) const {
  w.BeginObject().Key("match_none").BeginObject().EndObject();
  // Writes the boost, or null in its place, so the key is always present.
  WriteBoostOrNull(w);
  w.EndObject();
}

}  // namespace nimbo::search
