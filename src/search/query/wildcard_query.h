#pragma once
// Matches the documents holding a term that a wildcard pattern matches as
// a whole: "*" stands for any run of characters, "?" for one character.

#include <boost/json/object.hpp>
#include <memory>
#include <string>

#include "search/query/query.h"

namespace nimbo::search {

// The wildcard as a regular expression: the characters that are special
// in patterns are escaped, "*" becomes ".*" and "?" becomes ".".
std::string WildcardToRegexp(std::string_view wildcard);

class WildcardQuery final : public Query, public BoostableQuery, public FieldableQuery {
 public:
  explicit WildcardQuery(std::string wildcard) : wildcard_(std::move(wildcard)) {}

  // {"wildcard": .., "field": .., "boost": ..}
  static Result<std::unique_ptr<WildcardQuery>> Decode(const boost::json::object& json);

  const std::string& Wildcard() const { return wildcard_; }
  // The regular expression the searcher runs (WildcardToRegexp).
  std::string Pattern() const { return WildcardToRegexp(wildcard_); }

  Result<std::unique_ptr<search::Searcher>> Searcher(index::IndexReader& reader, const mapping::IndexMapping& mapping,
                                                     const SearcherOptions& options) const override;
  void WriteJson(JsonWriter& w) const override;

 private:
  std::string wildcard_;
};

}  // namespace nimbo::search
