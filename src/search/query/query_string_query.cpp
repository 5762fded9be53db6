#include "search/query/query_string_query.h"

#include "search/query/member_decoder.h"
#include "search/query/query_string_parser.h"
#include "util/json_writer.h"

namespace nimbo::search {

Result<std::unique_ptr<QueryStringQuery>> QueryStringQuery::Decode(const boost::json::object& json) {
  auto query = std::make_unique<QueryStringQuery>(std::string());
  NIMBO_RETURN_IF_ERROR(
      DecodeMembers(json, "QueryStringQuery", {{"query", &query->query_}, {"boost", &query->boost_}}));
  return query;
}

Status QueryStringQuery::Validate() const {
  NIMBO_ASSIGN_OR_RETURN(auto parsed, ParseQueryString(query_));
  return parsed->Validate();
}

Result<std::unique_ptr<search::Searcher>> QueryStringQuery::Searcher(index::IndexReader& reader,
                                                                     const mapping::IndexMapping& mapping,
                                                                     const SearcherOptions& options) const {
  // The text is parsed again rather than kept parsed: the query stays a
  // plain value, and parsing costs little next to searching.
  NIMBO_ASSIGN_OR_RETURN(auto parsed, ParseQueryString(query_));
  return parsed->Searcher(reader, mapping, options);
}

void QueryStringQuery::WriteJson(JsonWriter& w) const {
  w.BeginObject().Key("query").String(query_);
  WriteBoost(w);
  w.EndObject();
}

}  // namespace nimbo::search
