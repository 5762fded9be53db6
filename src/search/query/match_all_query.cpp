/*
 * Reads a match-all query from JSON, builds a searcher scored by its boost and writes it back.
 * Decode reads only the boost, so the value under "match_all" is never looked at.
 */
#include "search/query/match_all_query.h"

#include "search/query/member_decoder.h"
#include "search/searcher/match_all_searcher.h"
#include "util/json_writer.h"

namespace nimbo::search {

Result<std::unique_ptr<MatchAllQuery>> MatchAllQuery::Decode(const boost::json::object& json) {
  auto query = std::make_unique<MatchAllQuery>();
  NIMBO_RETURN_IF_ERROR(DecodeMembers(json, "MatchAllQuery", {{"boost", &query->boost_}}));
  return query;
}

// The mapping goes unused because no field is involved.
Result<std::unique_ptr<search::Searcher>> MatchAllQuery::Searcher(index::IndexReader& reader,
                                                                  const mapping::IndexMapping&,
                                                                  const SearcherOptions& options) const {
  return NewMatchAllSearcher(reader, Boost(), options);
}

void MatchAllQuery::WriteJson(JsonWriter& w) const {
  w.BeginObject().Key("match_all").BeginObject().EndObject();
  // Writes the boost, or null in its place, so the key is always present.
  WriteBoostOrNull(w);
  w.EndObject();
}

}  // namespace nimbo::search
