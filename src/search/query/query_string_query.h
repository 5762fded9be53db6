#pragma once
// A query written in the query-string syntax (query_string_parser.h). The
// text is parsed once, when the query is made, and kept as given: the JSON
// form writes the text back, not the parsed query. A text that does not
// parse makes a query that fails to validate or search with the parse error.

#include <boost/json/object.hpp>
#include <memory>
#include <string>

#include "search/query/query.h"

namespace nimbo::search {

class QueryStringQuery final : public ValidatableQuery, public BoostableQuery {
 public:
  explicit QueryStringQuery(std::string query);

  // {"query": .., "boost": ..}
  static Result<std::unique_ptr<QueryStringQuery>> Decode(const boost::json::object& json);

  const std::string& QueryString() const { return query_; }

  // The text must parse and the parsed query validate.
  Status Validate() const override;
  // The parsed query's searcher; this query's own boost is not applied.
  Result<std::unique_ptr<search::Searcher>> Searcher(index::IndexReader& reader, const mapping::IndexMapping& mapping,
                                                     const SearcherOptions& options) const override;
  void WriteJson(JsonWriter& w) const override;

 private:
  std::string query_;
  Result<std::unique_ptr<Query>> parsed_;
};

}  // namespace nimbo::search
