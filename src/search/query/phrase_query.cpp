/*
 * Decodes, validates, searches and writes a phrase query of exact terms. Decode starts from empty
 * terms and an empty field. Validate rejects an empty list, and Searcher passes field_ as stored
 * without consulting the mapping, so an empty field is never replaced by a default.
 */
#include "search/query/phrase_query.h"

#include "search/query/member_decoder.h"
#include "search/searcher/phrase_searcher.h"
#include "util/json_writer.h"

namespace nimbo::search {

Result<std::unique_ptr<PhraseQuery>> PhraseQuery::Decode(const boost::json::object& json) {
  auto query = std::make_unique<PhraseQuery>(std::vector<std::string>(), std::string());
  // Null elements in terms decode as empty strings, so [null] passes Validate with one empty term.
  NIMBO_RETURN_IF_ERROR(DecodeMembers(
      json, "PhraseQuery", {{"terms", &query->terms_}, {"field", &query->field_}, {"boost", &query->boost_}}));
  return query;
}

Status PhraseQuery::Validate() const {
  if (terms_.empty()) return Fail(std::string(kErrPhraseWithoutTerms));
  return {};
}

Result<std::unique_ptr<search::Searcher>> PhraseQuery::Searcher(index::IndexReader& reader,
                                                                const mapping::IndexMapping&,
                                                                const SearcherOptions& options) const {
  return NewPhraseSearcher(reader, terms_, field_, options);
}

void PhraseQuery::WriteJson(JsonWriter& w) const {
  w.BeginObject().Key("terms").BeginArray();
  for (const std::string& term : terms_) w.String(term);
  w.EndArray();
  WriteField(w);
  WriteBoost(w);
  w.EndObject();
}

}  // namespace nimbo::search
