#pragma once
// Matches the documents holding a term within an edit distance of a given
// term, the first prefix_length bytes matching exactly.

#include <boost/json/object.hpp>
#include <cstdint>
#include <memory>
#include <string>

#include "search/query/query.h"

namespace nimbo::search {

class FuzzyQuery final : public Query, public BoostableQuery, public FieldableQuery {
 public:
  FuzzyQuery(std::string term, int64_t prefix, int64_t fuzziness)
      : term_(std::move(term)), prefix_(prefix), fuzziness_(fuzziness) {}

  // {"term": .., "prefix_length": .., "fuzziness": .., "field": .., "boost": ..}
  static Result<std::unique_ptr<FuzzyQuery>> Decode(const boost::json::object& json);

  const std::string& Term() const { return term_; }
  int64_t Prefix() const { return prefix_; }
  int64_t Fuzziness() const { return fuzziness_; }

  Result<std::unique_ptr<search::Searcher>> Searcher(index::IndexReader& reader, const mapping::IndexMapping& mapping,
                                                     const SearcherOptions& options) const override;
  void WriteJson(JsonWriter& w) const override;

 private:
  std::string term_;
  int64_t prefix_ = 0;
  int64_t fuzziness_ = 0;
};

}  // namespace nimbo::search
