#pragma once
// Matches the documents holding the terms of an analysed text: any of them
// (operator "or", the default) or all of them ("and"), each term exact or,
// with a fuzziness, within that edit distance.

#include <boost/json/object.hpp>
#include <cstdint>
#include <memory>
#include <string>

#include "search/query/query.h"

namespace nimbo::search {

enum class MatchQueryOperator { Or, And };

class MatchQuery final : public Query, public BoostableQuery, public FieldableQuery {
 public:
  explicit MatchQuery(std::string match) : match_(std::move(match)) {}

  // {"match": .., "field": .., "analyzer": .., "boost": .., "prefix_length": ..,
  //  "fuzziness": .., "operator": "or"|"and"}
  static Result<std::unique_ptr<MatchQuery>> Decode(const boost::json::object& json);

  const std::string& Match() const { return match_; }
  void SetAnalyzer(std::string analyzer) { analyzer_ = std::move(analyzer); }
  void SetPrefix(int64_t prefix) { prefix_ = prefix; }
  void SetFuzziness(int64_t fuzziness) { fuzziness_ = fuzziness; }
  void SetOperator(MatchQueryOperator op) { operator_ = op; }
  MatchQueryOperator Operator() const { return operator_; }

  // The query the searcher is built from: per analysed token a term query
  // (a fuzzy query when the fuzziness is not 0) on the field with this
  // query's boost, joined by a disjunction with min 1 ("or") or a
  // conjunction ("and"). Null when the text has no tokens.
  Result<std::unique_ptr<Query>> Expand(const mapping::IndexMapping& mapping) const;

  Result<std::unique_ptr<search::Searcher>> Searcher(index::IndexReader& reader, const mapping::IndexMapping& mapping,
                                                     const SearcherOptions& options) const override;
  void WriteJson(JsonWriter& w) const override;

 private:
  std::string match_;
  std::string analyzer_;
  int64_t prefix_ = 0;
  int64_t fuzziness_ = 0;
  MatchQueryOperator operator_ = MatchQueryOperator::Or;
};

}  // namespace nimbo::search
