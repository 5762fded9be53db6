/*
 * Decodes, serialises and builds the searcher for a boolean-field query, which becomes a single
 * term search on the resolved field with the query's boost.
 */
#include "search/query/bool_field_query.h"

#include "search/query/member_decoder.h"
#include "search/searcher/term_searcher.h"
#include "util/json_writer.h"

namespace nimbo::search {

Result<std::unique_ptr<BoolFieldQuery>> BoolFieldQuery::Decode(const boost::json::object& json) {
  // false is only the starting value; DecodeMembers writes the "bool", "field" and "boost" members
  // into the new query.
  auto query = std::make_unique<BoolFieldQuery>(false);
  NIMBO_RETURN_IF_ERROR(DecodeMembers(json, "BoolFieldQuery",
                                      {{"bool", &query->bool_}, {"field", &query->field_}, {"boost", &query->boost_}}));
  return query;
}

Result<std::unique_ptr<search::Searcher>> BoolFieldQuery::Searcher(index::IndexReader& reader,
                                                                   const mapping::IndexMapping& mapping,
                                                                   const SearcherOptions& options) const {
  // Boolean fields index one term per value.
  return NewTermSearcher(reader, bool_ ? "T" : "F", SearchField(mapping), Boost(), options);
}

void BoolFieldQuery::WriteJson(JsonWriter& w) const {
  // "bool" is always written; WriteField and WriteBoost add their own members.
  w.BeginObject().Key("bool").Bool(bool_);
  WriteField(w);
  WriteBoost(w);
  w.EndObject();
}

}  // namespace nimbo::search
