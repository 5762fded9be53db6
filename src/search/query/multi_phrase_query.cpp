/*
 * Decodes, validates, searches and writes a multi-phrase query whose terms are one list of terms
 * per position. Decode starts from empty terms and an empty field, so absent members stay empty.
 * Validate rejects an empty outer list, and Searcher passes field_ as stored, without consulting
 * the mapping.
 */
#include "search/query/multi_phrase_query.h"

#include "search/query/member_decoder.h"
#include "search/searcher/phrase_searcher.h"
#include "search/query/phrase_query.h"
#include "util/json_writer.h"

namespace nimbo::search {

Result<std::unique_ptr<MultiPhraseQuery>> MultiPhraseQuery::Decode(const boost::json::object& json) {
  auto query = std::make_unique<MultiPhraseQuery>(std::vector<std::vector<std::string>>(), std::string());
  NIMBO_RETURN_IF_ERROR(DecodeMembers(
      json, "MultiPhraseQuery", {{"terms", &query->terms_}, {"field", &query->field_}, {"boost", &query->boost_}}));
  return query;
}

// Only the outer list is checked, so [[]] passes as a single gap position.
Status MultiPhraseQuery::Validate() const {
  if (terms_.empty()) return Fail(std::string(kErrPhraseWithoutTerms));
  return {};
}

Result<std::unique_ptr<search::Searcher>> MultiPhraseQuery::Searcher(index::IndexReader& reader,
                                                                     const mapping::IndexMapping&,
                                                                     const SearcherOptions& options) const {
  return NewMultiPhraseSearcher(reader, terms_, field_, options);
}

void MultiPhraseQuery::WriteJson(JsonWriter& w) const {
  w.BeginObject().Key("terms").BeginArray();
  // Each position is written as its own array, even an empty one, so gaps keep their place on the
  // way back.
  for (const auto& position : terms_) {
    w.BeginArray();
    for (const std::string& term : position) w.String(term);
    w.EndArray();
  }
  w.EndArray();
  WriteField(w);
  WriteBoost(w);
  w.EndObject();
}

}  // namespace nimbo::search
