#pragma once
// Matches the documents whose boolean field holds a value: the term "T" for
// true, "F" for false.

#include <boost/json/object.hpp>
#include <memory>

#include "search/query/query.h"

namespace nimbo::search {

class BoolFieldQuery final : public Query, public BoostableQuery, public FieldableQuery {
 public:
  explicit BoolFieldQuery(bool value) : bool_(value) {}

  // {"bool": .., "field": .., "boost": ..}
  static Result<std::unique_ptr<BoolFieldQuery>> Decode(const boost::json::object& json);

  bool Bool() const { return bool_; }

  Result<std::unique_ptr<search::Searcher>> Searcher(index::IndexReader& reader, const mapping::IndexMapping& mapping,
                                                     const SearcherOptions& options) const override;
  void WriteJson(JsonWriter& w) const override;

 private:
  bool bool_ = false;
};

}  // namespace nimbo::search
