#pragma once
// Matches no document.

#include <boost/json/object.hpp>
#include <memory>

#include "search/query/query.h"

namespace nimbo::search {

class MatchNoneQuery final : public Query, public BoostableQuery {
 public:
  // {"match_none": <anything>, "boost": ..}
  static Result<std::unique_ptr<MatchNoneQuery>> Decode(const boost::json::object& json);

  Result<std::unique_ptr<search::Searcher>> Searcher(index::IndexReader& reader, const mapping::IndexMapping& mapping,
                                                     const SearcherOptions& options) const override;
  // {"match_none": {}, "boost": <boost or null>}
  void WriteJson(JsonWriter& w) const override;
};

}  // namespace nimbo::search
