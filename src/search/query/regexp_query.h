#pragma once
// Matches the documents holding a term that a regular expression (RE2
// syntax) matches as a whole.

#include <boost/json/object.hpp>
#include <memory>
#include <string>

#include "search/query/query.h"

namespace nimbo::search {

class RegexpQuery final : public Query, public BoostableQuery, public FieldableQuery {
 public:
  explicit RegexpQuery(std::string regexp) : regexp_(std::move(regexp)) {}

  // {"regexp": .., "field": .., "boost": ..}
  static Result<std::unique_ptr<RegexpQuery>> Decode(const boost::json::object& json);

  const std::string& Regexp() const { return regexp_; }
  // The pattern the searcher runs: the regexp without one leading "^"
  // (a trailing "$" stays), since patterns match whole terms anyway.
  std::string_view Pattern() const;

  Result<std::unique_ptr<search::Searcher>> Searcher(index::IndexReader& reader, const mapping::IndexMapping& mapping,
                                                     const SearcherOptions& options) const override;
  void WriteJson(JsonWriter& w) const override;

 private:
  std::string regexp_;
};

}  // namespace nimbo::search
