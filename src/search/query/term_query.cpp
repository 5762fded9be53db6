/*
 * Decodes an exact-term query and builds a term searcher for that term, with the search field and
 * the boost. WriteJson writes the term, the field when set and the boost when given.
 */
#include "search/query/term_query.h"

#include "search/query/member_decoder.h"
#include "search/searcher/term_searcher.h"
#include "util/json_writer.h"

namespace nimbo::search {

Result<std::unique_ptr<TermQuery>> TermQuery::Decode(const boost::json::object& json) {
  // An absent field stays empty and means the mapping's default field; an absent boost leaves
  // Boost() at 1.
  auto query = std::make_unique<TermQuery>(std::string());
  NIMBO_RETURN_IF_ERROR(DecodeMembers(json, "TermQuery",
                                      {{"term", &query->term_}, {"field", &query->field_}, {"boost", &query->boost_}}));
  return query;
}

Result<std::unique_ptr<search::Searcher>> TermQuery::Searcher(index::IndexReader& reader,
                                                              const mapping::IndexMapping& mapping,
                                                              const SearcherOptions& options) const {
  // The term goes to the searcher byte for byte, with no analysis.
  return NewTermSearcher(reader, term_, SearchField(mapping), Boost(), options);
}

void TermQuery::WriteJson(JsonWriter& w) const {
  w.BeginObject().Key("term").String(term_);
  WriteField(w);
  WriteBoost(w);
  w.EndObject();
}

}  // namespace nimbo::search
