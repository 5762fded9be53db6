/*
 * Decodes, searches and writes a prefix query. Decode starts from an empty prefix, so an absent
 * prefix member leaves it empty. Searcher resolves an empty field to the mapping's default search
 * field and passes the boost on to the prefix searcher.
 */
#include "search/query/prefix_query.h"

#include "search/query/member_decoder.h"
#include "search/searcher/term_prefix_searcher.h"
#include "util/json_writer.h"

namespace nimbo::search {

Result<std::unique_ptr<PrefixQuery>> PrefixQuery::Decode(const boost::json::object& json) {
  auto query = std::make_unique<PrefixQuery>(std::string());
  NIMBO_RETURN_IF_ERROR(DecodeMembers(
      json, "PrefixQuery", {{"prefix", &query->prefix_}, {"field", &query->field_}, {"boost", &query->boost_}}));
  return query;
}

Result<std::unique_ptr<search::Searcher>> PrefixQuery::Searcher(index::IndexReader& reader,
                                                               const mapping::IndexMapping& mapping,
                                                               const SearcherOptions& options) const {
  return NewTermPrefixSearcher(reader, prefix_, SearchField(mapping), Boost(), options);
}

void PrefixQuery::WriteJson(JsonWriter& w) const {
  // The prefix is always written, even when empty, while the field and boost are written only when
  // set.
  w.BeginObject().Key("prefix").String(prefix_);
  WriteField(w);
  WriteBoost(w);
  w.EndObject();
}

}  // namespace nimbo::search
