#pragma once
// Matches the documents holding a term that starts with a prefix.

#include <boost/json/object.hpp>
#include <memory>
#include <string>

#include "search/query/query.h"

namespace nimbo::search {

class PrefixQuery final : public Query, public BoostableQuery, public FieldableQuery {
 public:
  explicit PrefixQuery(std::string prefix) : prefix_(std::move(prefix)) {}

  // {"prefix": .., "field": .., "boost": ..}
  static Result<std::unique_ptr<PrefixQuery>> Decode(const boost::json::object& json);

  const std::string& Prefix() const { return prefix_; }

  Result<std::unique_ptr<search::Searcher>> Searcher(index::IndexReader& reader, const mapping::IndexMapping& mapping,
                                                     const SearcherOptions& options) const override;
  void WriteJson(JsonWriter& w) const override;

 private:
  std::string prefix_;
};

}  // namespace nimbo::search
