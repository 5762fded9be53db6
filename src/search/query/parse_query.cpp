/*
 * Chooses a query type from the keys a JSON object holds, then decodes the whole object as that
 * type. ParseQuery accepts null or an object, and decodeByMembers runs an ordered chain of
 * presence tests where the first hit wins. ParseQueryList applies ParseQuery to each element of an
 * array member, as compound queries need.
 */
#include "search/query/parse_query.h"

#include <fmt/format.h>

#include "search/query/bool_field_query.h"
#include "search/query/boolean_query.h"
#include "search/query/conjunction_query.h"
#include "search/query/date_range_query.h"
#include "search/query/disjunction_query.h"
#include "search/query/doc_id_query.h"
#include "search/query/fuzzy_query.h"
#include "search/query/geo_bounding_box_query.h"
#include "search/query/geo_bounding_polygon_query.h"
#include "search/query/geo_distance_query.h"
#include "search/query/match_all_query.h"
#include "search/query/match_none_query.h"
#include "search/query/match_phrase_query.h"
#include "search/query/match_query.h"
#include "search/query/member_decoder.h"
#include "search/query/multi_phrase_query.h"
#include "search/query/numeric_range_query.h"
#include "search/query/phrase_query.h"
#include "search/query/prefix_query.h"
#include "search/query/query_string_query.h"
#include "search/query/regexp_query.h"
#include "search/query/term_query.h"
#include "search/query/term_range_query.h"
#include "search/query/wildcard_query.h"
#include "util/json_parse.h"

namespace nimbo::search {
namespace {

// Widens a decoded query of one type to the interface.
template <typename T>
Result<std::unique_ptr<Query>> widen(Result<std::unique_ptr<T>> decoded) {
  // The error is moved out unchanged, so the caller gets the chosen type's own message.
  if (!decoded) return Fail(std::move(decoded).error());
  return std::unique_ptr<Query>(std::move(*decoded));
}

// The type test of the members present, in the order that decides between
// types whose members overlap.
Result<std::unique_ptr<Query>> decodeByMembers(const boost::json::object& json) {
  // Keys are tested exactly here, so {"Term": "x"} selects no type by that key.
  const auto has = [&](std::string_view key) { return json.contains(key); };
  const auto holdsNumber = [&](std::string_view key) {
    const auto* value = json.if_contains(key);
    return value != nullptr && value->is_number();
  };
  const auto holdsString = [&](std::string_view key) {
    const auto* value = json.if_contains(key);
    return value != nullptr && value->is_string();
  };

  // fuzziness with match falls through, so a fuzzy match query is read as a MatchQuery rather than
  // a FuzzyQuery.
  if (has("fuzziness") && !has("match")) return widen(FuzzyQuery::Decode(json));
  // term is tested before match, so an object holding both decodes as a TermQuery.
  if (has("term")) return widen(TermQuery::Decode(json));
  if (has("match")) return widen(MatchQuery::Decode(json));
  if (has("match_phrase")) return widen(MatchPhraseQuery::Decode(json));
  if (has("must") || has("should") || has("must_not")) return widen(BooleanQuery::Decode(json));
  // For example, {"terms": ["a","b"]} decodes as a phrase, while {"terms": [["a"],["b","c"]]}
  // fails as a phrase and then decodes as a multi-phrase.
  if (has("terms")) {
    // A list of strings is a phrase; anything else is read as a list of
    // term lists, whose error is the one to report.
    if (auto phrase = PhraseQuery::Decode(json)) return widen(std::move(phrase));
    return widen(MultiPhraseQuery::Decode(json));
  }
  if (has("conjuncts")) return widen(ConjunctionQuery::Decode(json));
  if (has("disjuncts")) return widen(DisjunctionQuery::Decode(json));
  if (has("query")) return widen(QueryStringQuery::Decode(json));
  // min and max are split by kind: {"min": 5} gives a numeric range and {"min": "a"} a term range.
  // A null min fits neither test and falls through to the later ones.
  if (holdsNumber("min") || holdsNumber("max")) return widen(NumericRangeQuery::Decode(json));
  if (holdsString("min") || holdsString("max")) return widen(TermRangeQuery::Decode(json));
  if (has("start") || has("end")) return widen(DateRangeQuery::Decode(json));
  if (has("prefix")) return widen(PrefixQuery::Decode(json));
  if (has("regexp")) return widen(RegexpQuery::Decode(json));
  if (has("wildcard")) return widen(WildcardQuery::Decode(json));
  if (has("match_all")) return widen(MatchAllQuery::Decode(json));
  if (has("match_none")) return widen(MatchNoneQuery::Decode(json));
  if (has("ids")) return widen(DocIDQuery::Decode(json));
  if (has("bool")) return widen(BoolFieldQuery::Decode(json));
  // A bounding box needs both corners; with only one it falls through to the distance and polygon
  // tests.
  if (has("top_left") && has("bottom_right")) return widen(GeoBoundingBoxQuery::Decode(json));
  if (has("distance")) return widen(GeoDistanceQuery::Decode(json));
  if (has("polygon_points")) return widen(GeoBoundingPolygonQuery::Decode(json));
  return Fail("unknown query type");
}

}  // namespace

Result<std::unique_ptr<Query>> ParseQuery(const boost::json::value& json) {
  // Null reads as an empty object, which matches no test and so gives "unknown query type".
  if (json.is_null()) return decodeByMembers(boost::json::object());
  if (!json.is_object()) return Fail(fmt::format("cannot unmarshal {} into a query object", JsonKindName(json)));
  return decodeByMembers(json.get_object());
}

Result<std::vector<std::unique_ptr<Query>>> ParseQueryList(const boost::json::value* json, std::string_view record,
                                                           std::string_view member) {
  std::vector<std::unique_ptr<Query>> queries;
  // A null pointer means an absent member and gives an empty list. DecodeMembers leaves a raw
  // target untouched for a JSON null, so that case also arrives here as a null pointer.
  if (json == nullptr) return queries;
  if (!json->is_array()) return Fail(UnmarshalError(*json, record, member, "[]query"));
  queries.reserve(json->get_array().size());
  for (const auto& element : json->get_array()) {
    // Stops at the first element that fails, and the queries parsed before it are discarded.
    NIMBO_ASSIGN_OR_RETURN(auto query, ParseQuery(element));
    queries.push_back(std::move(query));
  }
  return queries;
}

}  // namespace nimbo::search
