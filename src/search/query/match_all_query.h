#pragma once
// Matches every document, each with the same score (the boost).

#include <boost/json/object.hpp>
#include <memory>

#include "search/query/query.h"

namespace nimbo::search {

class MatchAllQuery final : public Query, public BoostableQuery {
 public:
  // {"match_all": <anything>, "boost": ..}
  static Result<std::unique_ptr<MatchAllQuery>> Decode(const boost::json::object& json);

  Result<std::unique_ptr<search::Searcher>> Searcher(index::IndexReader& reader, const mapping::IndexMapping& mapping,
                                                     const SearcherOptions& options) const override;
  // {"match_all": {}, "boost": <boost or null>}
  void WriteJson(JsonWriter& w) const override;
};

}  // namespace nimbo::search
