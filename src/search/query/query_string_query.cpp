/*
 * Wraps a query-string text. The constructor parses it once and keeps both the text and the parse
 * Result. Validate and Searcher hand the stored parse error back, or forward to the parsed query.
 * WriteJson echoes the text and the boost.
 */
#include "search/query/query_string_query.h"

#include <optional>

#include "search/query/member_decoder.h"
#include "search/query/query_string_parser.h"
#include "util/json_writer.h"

namespace nimbo::search {

QueryStringQuery::QueryStringQuery(std::string query)
    : query_(std::move(query)), parsed_(ParseQueryString(query_)) {}

Result<std::unique_ptr<QueryStringQuery>> QueryStringQuery::Decode(const boost::json::object& json) {
  std::string text;
  std::optional<double> boost;
  NIMBO_RETURN_IF_ERROR(DecodeMembers(json, "QueryStringQuery", {{"query", &text}, {"boost", &boost}}));
  auto query = std::make_unique<QueryStringQuery>(std::move(text));
  // A missing boost stays empty, so WriteBoost leaves it out of the JSON.
  query->boost_ = boost;
  return query;
}

Status QueryStringQuery::Validate() const {
  // A text that did not parse fails here with its parse error; otherwise the parsed tree validates
  // itself.
  if (!parsed_) return std::unexpected(parsed_.error());
  return (*parsed_)->Validate();
}

Result<std::unique_ptr<search::Searcher>> QueryStringQuery::Searcher(index::IndexReader& reader,
                                                                     const mapping::IndexMapping& mapping,
                                                                     const SearcherOptions& options) const {
  // The same check is made again so that a query that was never validated fails here instead of
  // dereferencing an error.
  if (!parsed_) return std::unexpected(parsed_.error());
  return (*parsed_)->Searcher(reader, mapping, options);
}

void QueryStringQuery::WriteJson(JsonWriter& w) const {
  w.BeginObject().Key("query").String(query_);
  WriteBoost(w);
  w.EndObject();
}

}  // namespace nimbo::search
