/*
 * Reads, validates, serialises and builds the searcher for a conjunction. The searcher is a
 * conjunction over the children's searchers, or a match-none searcher when no child is left.
 */
#include "search/query/conjunction_query.h"

#include "search/query/member_decoder.h"
#include "search/query/child_searchers.h"
#include "search/searcher/conjunction_searcher.h"
#include "search/searcher/match_none_searcher.h"
#include "search/query/parse_query.h"
#include "util/json_writer.h"

namespace nimbo::search {

Result<std::unique_ptr<ConjunctionQuery>> ConjunctionQuery::Decode(const boost::json::object& json) {
  auto query = std::make_unique<ConjunctionQuery>(std::vector<std::unique_ptr<Query>>());
  const boost::json::value* conjuncts = nullptr;
  NIMBO_RETURN_IF_ERROR(
      DecodeMembers(json, "ConjunctionQuery", {{"conjuncts", &conjuncts}, {"boost", &query->boost_}}));
  // The conjuncts are read from the raw array after DecodeMembers; a missing or malformed list
  // fails here with the type and member names given.
  NIMBO_ASSIGN_OR_RETURN(query->conjuncts_, ParseQueryList(conjuncts, "ConjunctionQuery", "conjuncts"));
  return query;
}

Status ConjunctionQuery::Validate() const {
  for (const auto& conjunct : conjuncts_) NIMBO_RETURN_IF_ERROR(conjunct->Validate());
  return {};
}

Result<std::unique_ptr<search::Searcher>> ConjunctionQuery::Searcher(index::IndexReader& reader,
                                                                     const mapping::IndexMapping& mapping,
                                                                     const SearcherOptions& options) const {
  // queryStringMode_ is passed as dropMatchNone. Only then are children that can match nothing
  // removed; otherwise they stay, and the conjunction as a whole can match nothing.
  NIMBO_ASSIGN_OR_RETURN(auto searchers, ChildSearchers(conjuncts_, queryStringMode_, reader, mapping, options));
  // The list is empty when there were no conjuncts, or in query-string mode when every conjunct
  // was dropped.
  if (searchers.empty()) return NewMatchNoneSearcher(reader);
  return NewConjunctionSearcher(reader, std::move(searchers), options);
}

void ConjunctionQuery::WriteJson(JsonWriter& w) const {
  w.BeginObject().Key("conjuncts").BeginArray();
  // queryStringMode_ is not part of the output; only the conjuncts and the boost are written.
  for (const auto& conjunct : conjuncts_) conjunct->WriteJson(w);
  w.EndArray();
  WriteBoost(w);
  w.EndObject();
}

}  // namespace nimbo::search
