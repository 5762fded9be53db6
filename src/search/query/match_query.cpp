/*
 * Decodes a match query from JSON, and at search time analyses its text into term or fuzzy leaves
 * joined by a disjunction or conjunction; the searcher of that joined query does the matching.
 * Decode fills the fields through DecodeMembers and reads the operator afterwards from its raw
 * JSON value. Expand links the mapping's analysis to the child query types, and Searcher only
 * delegates to its result. WriteJson writes the members back, leaving out an empty analyzer and
 * the default operator.
 */
#include "search/query/match_query.h"

#include <fmt/format.h>

#include <vector>

#include "search/query/analyzed_text.h"
#include "search/query/conjunction_query.h"
#include "search/query/disjunction_query.h"
#include "search/query/fuzzy_query.h"
#include "search/query/member_decoder.h"
#include "search/searcher/match_none_searcher.h"
#include "search/query/term_query.h"
#include "util/json_writer.h"

namespace nimbo::search {
namespace {

// Only the exact lowercase strings "or" and "and" are accepted, so "AND" fails with the operator
// message, although member names themselves are matched ignoring letter case.
Result<MatchQueryOperator> decodeOperator(const boost::json::value& value) {
  if (!value.is_string()) return Fail(UnmarshalError(value, "MatchQuery", "operator", "string"));
  const std::string_view text(value.get_string().data(), value.get_string().size());
  if (text == "or") return MatchQueryOperator::Or;
  if (text == "and") return MatchQueryOperator::And;
  return Fail(fmt::format("cannot unmarshal match operator '{}' from JSON", text));
}

}  // namespace

Result<std::unique_ptr<MatchQuery>> MatchQuery::Decode(const boost::json::object& json) {
  auto query = std::make_unique<MatchQuery>(std::string());
  const boost::json::value* op = nullptr;
  // The operator is taken as a raw pointer to its JSON value because its check needs more than a
  // kind test. The pointer stays null when the member is absent or null, and then the Or default
  // set in the class is kept.
  NIMBO_RETURN_IF_ERROR(DecodeMembers(json, "MatchQuery",
                                      {{"match", &query->match_},
                                       {"field", &query->field_},
                                       {"analyzer", &query->analyzer_},
                                       {"boost", &query->boost_},
                                       {"prefix_length", &query->prefix_},
                                       {"fuzziness", &query->fuzziness_},
                                       {"operator", &op}}));
  if (op != nullptr) {
    NIMBO_ASSIGN_OR_RETURN(query->operator_, decodeOperator(*op));
  }
  return query;
}

Result<std::unique_ptr<Query>> MatchQuery::Expand(const mapping::IndexMapping& mapping) const {
  // The leaves below take text.Field, the field the analysis reports, rather than field_ as
  // stored.
  NIMBO_ASSIGN_OR_RETURN(AnalyzedText text, AnalyzeQueryText(mapping, field_, analyzer_, match_));
  // A text with no tokens yields a null query rather than an empty disjunction; Searcher turns
  // that null into a match-none searcher.
  if (text.Tokens.empty()) return nullptr;
  std::vector<std::unique_ptr<Query>> leaves;
  leaves.reserve(text.Tokens.size());
  for (const analysis::Token& token : text.Tokens) {
    // Any nonzero fuzziness, negative included, makes fuzzy leaves. For example, text analysed to
    // two tokens with fuzziness 1 gives two FuzzyQuery leaves, each carrying prefix_ and distance
    // 1 and this query's boost.
    if (fuzziness_ != 0) {
      auto leaf = std::make_unique<FuzzyQuery>(token.Term, prefix_, fuzziness_);
      leaf->SetField(text.Field);
      leaf->SetBoost(Boost());
      leaves.push_back(std::move(leaf));
    } else {
      auto leaf = std::make_unique<TermQuery>(token.Term);
      leaf->SetField(text.Field);
      leaf->SetBoost(Boost());
      leaves.push_back(std::move(leaf));
    }
  }
  if (operator_ == MatchQueryOperator::And) return std::make_unique<ConjunctionQuery>(std::move(leaves));
  // The 1 is the minimum number of leaves that must match, so "or" is satisfied by any one token.
  return std::make_unique<DisjunctionQuery>(std::move(leaves), 1);
}

Result<std::unique_ptr<search::Searcher>> MatchQuery::Searcher(index::IndexReader& reader,
                                                               const mapping::IndexMapping& mapping,
                                                               const SearcherOptions& options) const {
  NIMBO_ASSIGN_OR_RETURN(auto expanded, Expand(mapping));
  if (expanded == nullptr) return NewMatchNoneSearcher(reader);
  return expanded->Searcher(reader, mapping, options);
}

// prefix_length and fuzziness are always written, even at 0, but the operator only when it is And,
// so a default Or query writes back without an operator member.
void MatchQuery::WriteJson(JsonWriter& w) const {
  w.BeginObject().Key("match").String(match_);
  WriteField(w);
  if (!analyzer_.empty()) w.Key("analyzer").String(analyzer_);
  WriteBoost(w);
  w.Key("prefix_length").Int(prefix_).Key("fuzziness").Int(fuzziness_);
  if (operator_ == MatchQueryOperator::And) w.Key("operator").String("and");
  w.EndObject();
}

}  // namespace nimbo::search
