/*
 * Reads a fuzzy term query from JSON, builds its searcher and writes it back. Decode fills the
 * term, prefix length, fuzziness, field and boost. Searcher resolves the field against the mapping
 * and passes every setting on to NewFuzzySearcher.
 */
#include "search/query/fuzzy_query.h"

#include "search/query/member_decoder.h"
#include "search/searcher/fuzzy_searcher.h"
#include "util/json_writer.h"

namespace nimbo::search {

Result<std::unique_ptr<FuzzyQuery>> FuzzyQuery::Decode(const boost::json::object& json) {
  // Starts from an empty term with prefix 0 and fuzziness 0, which stay in place for members the
  // JSON leaves out.
  auto query = std::make_unique<FuzzyQuery>(std::string(), 0, 0);
  NIMBO_RETURN_IF_ERROR(DecodeMembers(json, "FuzzyQuery",
                                      {{"term", &query->term_},
                                       {"prefix_length", &query->prefix_},
                                       {"fuzziness", &query->fuzziness_},
                                       {"field", &query->field_},
                                       {"boost", &query->boost_}}));
  return query;
}

Result<std::unique_ptr<search::Searcher>> FuzzyQuery::Searcher(index::IndexReader& reader,
                                                              const mapping::IndexMapping& mapping,
                                                              const SearcherOptions& options) const {
  // The field comes from SearchField(mapping) and not from field_ directly, so it is resolved
  // against the mapping.
  return NewFuzzySearcher(reader, term_, prefix_, fuzziness_, SearchField(mapping), Boost(), options);
}

void FuzzyQuery::WriteJson(JsonWriter& w) const {
  // Prefix and fuzziness are always written as integers, even when they are 0.
  w.BeginObject().Key("term").String(term_).Key("prefix_length").Int(prefix_).Key("fuzziness").Int(fuzziness_);
  WriteField(w);
  WriteBoost(w);
  w.EndObject();
}

}  // namespace nimbo::search
