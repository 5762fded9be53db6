#include "search/query/query_string_query.h"

#include "search/query/member_decoder.h"
#include "util/json_writer.h"

namespace nimbo::search {

Result<std::unique_ptr<QueryStringQuery>> QueryStringQuery::Decode(const boost::json::object& json) {
  auto query = std::make_unique<QueryStringQuery>(std::string());
  NIMBO_RETURN_IF_ERROR(
      DecodeMembers(json, "QueryStringQuery", {{"query", &query->query_}, {"boost", &query->boost_}}));
  return query;
}

Status QueryStringQuery::Validate() const { return Fail(UnsupportedQueryError("query string")); }

Result<std::unique_ptr<search::Searcher>> QueryStringQuery::Searcher(index::IndexReader&,
                                                                     const mapping::IndexMapping&,
                                                                     const SearcherOptions&) const {
  return Fail(UnsupportedQueryError("query string"));
}

void QueryStringQuery::WriteJson(JsonWriter& w) const {
  w.BeginObject().Key("query").String(query_);
  WriteBoost(w);
  w.EndObject();
}

}  // namespace nimbo::search
