#pragma once
// Matches the documents holding one exact term (its bytes as given, not
// analysed) in a field.

#include <boost/json/object.hpp>
#include <memory>
#include <string>

#include "search/query/query.h"

namespace nimbo::search {

class TermQuery final : public Query, public BoostableQuery, public FieldableQuery {
 public:
  explicit TermQuery(std::string term) : term_(std::move(term)) {}

  // {"term": .., "field": .., "boost": ..}
  static Result<std::unique_ptr<TermQuery>> Decode(const boost::json::object& json);

  const std::string& Term() const { return term_; }

  Result<std::unique_ptr<search::Searcher>> Searcher(index::IndexReader& reader, const mapping::IndexMapping& mapping,
                                                     const SearcherOptions& options) const override;
  void WriteJson(JsonWriter& w) const override;

 private:
  std::string term_;
};

}  // namespace nimbo::search
