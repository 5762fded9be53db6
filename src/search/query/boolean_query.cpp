/*
 * Reads a boolean query from JSON, checks it, and turns it into a searcher. Decode collects the
 * three clauses as raw JSON, then parses each through ParseQuery and insists on its concrete type.
 * Searcher builds each clause's searcher and treats one that can match nothing as absent. It then
 * chooses among three results: match none, the should clause alone, or a boolean searcher. When
 * only must_not remains, a match-all searcher stands in as must.
 */
#include "search/query/boolean_query.h"

#include "search/query/member_decoder.h"
#include "search/query/child_searchers.h"
#include "search/searcher/boolean_searcher.h"
#include "search/searcher/match_all_searcher.h"
#include "search/searcher/match_none_searcher.h"
#include "search/query/parse_query.h"
#include "util/json_writer.h"

namespace nimbo::search {
namespace {

// The clause `json` as a query of type T, or `wrongType` when it parses as
// another type. Null when the clause is absent.
template <typename T>
Result<std::unique_ptr<T>> parseClause(const boost::json::value* json, std::string_view wrongType) {
  // An absent clause is not an error; the member simply stays null.
  if (json == nullptr) return nullptr;
  NIMBO_ASSIGN_OR_RETURN(std::unique_ptr<Query> query, ParseQuery(*json));
  // The dynamic_cast checks the concrete type that ParseQuery produced; a term query under "must",
  // for example, fails here.
  auto* typed = dynamic_cast<T*>(query.get());
  if (typed == nullptr) return Fail(std::string(wrongType));
  // Ownership moves from the Query pointer to the typed one. release comes after the type check,
  // so a failed cast still frees the query through `query`.
  query.release();
  return std::unique_ptr<T>(typed);
}

}  // namespace

Result<std::unique_ptr<BooleanQuery>> BooleanQuery::Decode(const boost::json::object& json) {
  auto query = std::make_unique<BooleanQuery>(nullptr, nullptr, nullptr);
  const boost::json::value* must = nullptr;
  const boost::json::value* should = nullptr;
  const boost::json::value* mustNot = nullptr;
  // Clauses are parsed afterwards in the order must, should, must_not, so the first bad clause in
  // that order decides the error.
  NIMBO_RETURN_IF_ERROR(DecodeMembers(
      json, "BooleanQuery",
      {{"must", &must}, {"should", &should}, {"must_not", &mustNot}, {"boost", &query->boost_}}));
  NIMBO_ASSIGN_OR_RETURN(query->must_, parseClause<ConjunctionQuery>(must, "must clause must be conjunction"));
  NIMBO_ASSIGN_OR_RETURN(query->should_, parseClause<DisjunctionQuery>(should, "should clause must be disjunction"));
  NIMBO_ASSIGN_OR_RETURN(query->mustNot_,
                         parseClause<DisjunctionQuery>(mustNot, "must not clause must be disjunction"));
  return query;
}

Status BooleanQuery::Validate() const {
  if (must_) NIMBO_RETURN_IF_ERROR(must_->Validate());
  if (should_) NIMBO_RETURN_IF_ERROR(should_->Validate());
  if (mustNot_) NIMBO_RETURN_IF_ERROR(mustNot_->Validate());
  // This runs after the clauses' own checks, so a clause's error is reported before this one.
  if (!must_ && !should_ && !mustNot_) {
    return Fail("boolean query must contain at least one must or should or not must clause");
  }
  return {};
}

Result<std::unique_ptr<search::Searcher>> BooleanQuery::Searcher(index::IndexReader& reader,
                                                                 const mapping::IndexMapping& mapping,
                                                                 const SearcherOptions& options) const {
  // A clause whose searcher can match nothing counts as absent.
  const auto clause = [&](const Query* query) -> Result<std::unique_ptr<search::Searcher>> {
    if (query == nullptr) return nullptr;
    NIMBO_ASSIGN_OR_RETURN(auto searcher, query->Searcher(reader, mapping, options));
    // Dropping the clause means that one which can match nothing no longer constrains the result;
    // the remaining clauses decide it.
    if (IsMatchNone(*searcher)) return nullptr;
    return searcher;
  };
  // Clauses are built in the order must_not, must, should, and the first failure returns its
  // error.
  NIMBO_ASSIGN_OR_RETURN(auto mustNot, clause(mustNot_.get()));
  NIMBO_ASSIGN_OR_RETURN(auto must, clause(must_.get()));
  NIMBO_ASSIGN_OR_RETURN(auto should, clause(should_.get()));

  // Reached when all three clauses are absent or can match nothing.
  if (!must && !should && !mustNot) return NewMatchNoneSearcher(reader);
  // Alone, the should clause is the root: nobody reads its Min().
  if (!must && !mustNot) return WithoutSoleChildWrapper(std::move(should), options);
  // Only must_not is left: must_not {x} becomes all documents minus those matching x.
  if (!must && !should) {
    // Excluding from nothing would match nothing: exclude from everything.
    NIMBO_ASSIGN_OR_RETURN(must, NewMatchAllSearcher(reader, 1.0, options));
  }
  // The boolean searcher takes whichever clauses remain; absent ones are passed as null.
  return NewBooleanSearcher(reader, std::move(must), std::move(should), std::move(mustNot), options);
}

void BooleanQuery::WriteJson(JsonWriter& w) const {
  w.BeginObject();
  // Absent clauses are left out of the output rather than written as null.
  if (must_) {
    w.Key("must");
    must_->WriteJson(w);
  }
  if (should_) {
    w.Key("should");
    should_->WriteJson(w);
  }
  if (mustNot_) {
    w.Key("must_not");
    mustNot_->WriteJson(w);
  }
  WriteBoost(w);
  w.EndObject();
}

}  // namespace nimbo::search
