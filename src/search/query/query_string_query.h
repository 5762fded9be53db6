#pragma once
// A query written in the query-string syntax (query_string_parser.h). The
// text is kept as given and parsed each time the query is validated or
// searched; the JSON form writes the text back, not the parsed query.

#include <boost/json/object.hpp>
#include <memory>
#include <string>

#include "search/query/query.h"

namespace nimbo::search {

class QueryStringQuery final : public ValidatableQuery, public BoostableQuery {
 public:
  explicit QueryStringQuery(std::string query) : query_(std::move(query)) {}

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
};

}  // namespace nimbo::search
