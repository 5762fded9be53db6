/*
 * Reads a disjunction query from JSON, validates it against its minimum clause count, builds its
 * searcher and writes it back as JSON. Decode fills the boost and min, then parses the raw
 * disjuncts array into child queries. Validate must pass before Searcher is relied on. Searcher
 * turns each child into a searcher; when query-string mode is set, children that can match nothing
 * are dropped.
 */
#include "search/query/disjunction_query.h"

#include <cmath>

#include "search/query/member_decoder.h"
#include "search/query/child_searchers.h"
#include "search/searcher/disjunction_searcher.h"
#include "search/searcher/match_none_searcher.h"
#include "search/query/parse_query.h"
#include "util/json_writer.h"

namespace nimbo::search {

Result<std::unique_ptr<DisjunctionQuery>> DisjunctionQuery::Decode(const boost::json::object& json) {
  // Starts from an empty list and a min of 0; DecodeMembers then fills in the members named in the
  // JSON.
  auto query = std::make_unique<DisjunctionQuery>(std::vector<std::unique_ptr<Query>>(), 0);
  // Held as a raw JSON value because the disjuncts become child queries only after the scalar
  // members are read.
  const boost::json::value* disjuncts = nullptr;
  NIMBO_RETURN_IF_ERROR(DecodeMembers(
      json, "DisjunctionQuery", {{"disjuncts", &disjuncts}, {"boost", &query->boost_}, {"min", &query->min_}}));
  NIMBO_ASSIGN_OR_RETURN(query->disjuncts_, ParseQueryList(disjuncts, "DisjunctionQuery", "disjuncts"));
  return query;
}

Status DisjunctionQuery::Validate() const {
  // Compared as doubles: a min beyond any count must fail, not wrap.
  if (static_cast<double>(disjuncts_.size()) < std::trunc(min_)) {
    return Fail("disjunction query has fewer than the minimum number of clauses to satisfy");
  }
  for (const auto& disjunct : disjuncts_) NIMBO_RETURN_IF_ERROR(disjunct->Validate());
  return {};
}

Result<std::unique_ptr<search::Searcher>> DisjunctionQuery::Searcher(index::IndexReader& reader,
                                                                     const mapping::IndexMapping& mapping,
                                                                     const SearcherOptions& options) const {
  NIMBO_ASSIGN_OR_RETURN(auto searchers, ChildSearchers(disjuncts_, queryStringMode_, reader, mapping, options));
  // With no child searchers left, a match-none searcher is returned and the disjunction searcher
  // is never built.
  if (searchers.empty()) return NewMatchNoneSearcher(reader);
  return NewDisjunctionSearcher(reader, std::move(searchers), min_, options);
}

void DisjunctionQuery::WriteJson(JsonWriter& w) const {
  w.BeginObject().Key("disjuncts").BeginArray();
  for (const auto& disjunct : disjuncts_) disjunct->WriteJson(w);
  w.EndArray();
  WriteBoost(w);
  // Written on every call, including when it is 0.
  w.Key("min").Double(min_);
  w.EndObject();
}

}  // namespace nimbo::search
