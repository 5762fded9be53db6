/*
 * Reads a document-ID query from JSON, builds a searcher over the listed identifiers and writes
 * the query back. Decode fills the ids and boost from the JSON, and the searcher takes the ids as
 * they stand.
 */
#include "search/query/doc_id_query.h"

#include "search/query/member_decoder.h"
#include "search/searcher/doc_id_searcher.h"
#include "util/json_writer.h"

namespace nimbo::search {

Result<std::unique_ptr<DocIDQuery>> DocIDQuery::Decode(const boost::json::object& json) {
  auto query = std::make_unique<DocIDQuery>(std::vector<std::string>());
  NIMBO_RETURN_IF_ERROR(DecodeMembers(json, "DocIDQuery", {{"ids", &query->ids_}, {"boost", &query->boost_}}));
  return query;
}

// The mapping goes unused because identifiers are not tied to any field.
Result<std::unique_ptr<search::Searcher>> DocIDQuery::Searcher(index::IndexReader& reader,
                                                               const mapping::IndexMapping&,
                                                               const SearcherOptions& options) const {
  return NewDocIDSearcher(reader, ids_, Boost(), options);
}

void DocIDQuery::WriteJson(JsonWriter& w) const {
  // The "ids" array is written even when empty.
  w.BeginObject().Key("ids").BeginArray();
  for (const std::string& id : ids_) w.String(id);
  w.EndArray();
  WriteBoost(w);
  w.EndObject();
}

}  // namespace nimbo::search
