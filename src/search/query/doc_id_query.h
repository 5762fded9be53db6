/*
 * Declares a query that holds a list of external document identifiers, together with its JSON
 * decoding, searcher construction and JSON writing.
 */
#pragma once
// Matches the documents with the given external identifiers.

#include <boost/json/object.hpp>
#include <memory>
#include <string>
#include <vector>

#include "search/query/query.h"

namespace nimbo::search {

// Derives from Query rather than ValidatableQuery, so it has no Validate step.
class DocIDQuery final : public Query, public BoostableQuery {
 public:
  explicit DocIDQuery(std::vector<std::string> ids) : ids_(std::move(ids)) {}

  // {"ids": [..], "boost": ..}
  static Result<std::unique_ptr<DocIDQuery>> Decode(const boost::json::object& json);

  const std::vector<std::string>& IDs() const { return ids_; }

  Result<std::unique_ptr<search::Searcher>> Searcher(index::IndexReader& reader, const mapping::IndexMapping& mapping,
                                                     const SearcherOptions& options) const override;
  void WriteJson(JsonWriter& w) const override;

 private:
  // Handed to NewDocIDSearcher in the order and with the duplicates it was decoded with.
  std::vector<std::string> ids_;
};

}  // namespace nimbo::search
