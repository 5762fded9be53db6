/*
 * Decodes a regexp query and builds its searcher. Pattern strips one leading caret, and the
 * searcher gets that pattern with the search field and the boost. WriteJson writes the regexp back
 * exactly as given.
 */
#include "search/query/regexp_query.h"

#include "search/query/member_decoder.h"
#include "search/searcher/regexp_searcher.h"
#include "util/json_writer.h"

namespace nimbo::search {

Result<std::unique_ptr<RegexpQuery>> RegexpQuery::Decode(const boost::json::object& json) {
  // Members are decoded straight into the query, so an absent field stays empty, meaning the
  // default search field, and an absent boost leaves Boost() at 1.
  auto query = std::make_unique<RegexpQuery>(std::string());
  NIMBO_RETURN_IF_ERROR(DecodeMembers(
      json, "RegexpQuery", {{"regexp", &query->regexp_}, {"field", &query->field_}, {"boost", &query->boost_}}));
  return query;
}

// "^ab.*" gives "ab.*" and "^^a" gives "^a". The view points into regexp_ and is valid only while
// the query is.
std::string_view RegexpQuery::Pattern() const {
  std::string_view pattern = regexp_;
  if (pattern.starts_with('^')) pattern.remove_prefix(1);
  return pattern;
}

Result<std::unique_ptr<search::Searcher>> RegexpQuery::Searcher(index::IndexReader& reader,
                                                               const mapping::IndexMapping& mapping,
                                                               const SearcherOptions& options) const {
  return NewRegexpStringSearcher(reader, Pattern(), SearchField(mapping), Boost(), options);
}

void RegexpQuery::WriteJson(JsonWriter& w) const {
  // Writes regexp_, not Pattern, so the echoed JSON keeps the caret.
  w.BeginObject().Key("regexp").String(regexp_);
  WriteField(w);
  WriteBoost(w);
  w.EndObject();
}

}  // namespace nimbo::search
