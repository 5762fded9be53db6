/*
 * Runs a wildcard query by turning it into a regular expression and handing that to the regexp
 * string searcher. Only the raw wildcard is stored: Pattern() rebuilds the expression each time
 * Searcher is called. JSON decoding and writing use the raw wildcard as it was given.
 */
#include "search/query/wildcard_query.h"

#include "search/query/member_decoder.h"
#include "search/searcher/regexp_searcher.h"
#include "util/json_writer.h"

namespace nimbo::search {

std::string WildcardToRegexp(std::string_view wildcard) {
  // The backslash is in this set, so a wildcard cannot escape "*" or "?". For example, "a\*"
  // becomes "a\\.*": a literal backslash followed by any run of characters.
  static constexpr std::string_view kEscaped = "+()^$.{}[]|\\";
  std::string pattern;
  pattern.reserve(wildcard.size() + 8);
  for (const char c : wildcard) {
    // "*" and "?" are handled before the escape check, which is why they are not in kEscaped.
    if (c == '*') {
      pattern += ".*";
    } else if (c == '?') {
      pattern += '.';
    } else {
      if (kEscaped.find(c) != std::string_view::npos) pattern += '\\';
      pattern += c;
    }
  }
  return pattern;
}

Result<std::unique_ptr<WildcardQuery>> WildcardQuery::Decode(const boost::json::object& json) {
  auto query = std::make_unique<WildcardQuery>(std::string());
  NIMBO_RETURN_IF_ERROR(DecodeMembers(json, "WildcardQuery",
                                      {{"wildcard", &query->wildcard_},
                                       {"field", &query->field_},
                                       {"boost", &query->boost_}}));
  return query;
}

Result<std::unique_ptr<search::Searcher>> WildcardQuery::Searcher(index::IndexReader& reader,
                                                                 const mapping::IndexMapping& mapping,
                                                                 const SearcherOptions& options) const {
  return NewRegexpStringSearcher(reader, Pattern(), SearchField(mapping), Boost(), options);
}

void WildcardQuery::WriteJson(JsonWriter& w) const {
  w.BeginObject().Key("wildcard").String(wildcard_);
  WriteField(w);
  WriteBoost(w);
  w.EndObject();
}

}  // namespace nimbo::search
