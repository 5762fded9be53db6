#pragma once
// A phrase whose every position lists the terms that may stand there; an
// empty list is a gap any term fills. Its field has no default: an empty
// field is the field with the empty name.

#include <boost/json/object.hpp>
#include <memory>
#include <string>
#include <vector>

#include "search/query/query.h"

namespace nimbo::search {

class MultiPhraseQuery final : public ValidatableQuery, public BoostableQuery, public FieldableQuery {
 public:
  MultiPhraseQuery(std::vector<std::vector<std::string>> terms, std::string field) : terms_(std::move(terms)) {
    field_ = std::move(field);
  }

  // {"terms": [[..], ..], "field": .., "boost": ..}
  static Result<std::unique_ptr<MultiPhraseQuery>> Decode(const boost::json::object& json);

  const std::vector<std::vector<std::string>>& Terms() const { return terms_; }

  // "phrase query must contain at least one term"
  Status Validate() const override;
  Result<std::unique_ptr<search::Searcher>> Searcher(index::IndexReader& reader, const mapping::IndexMapping& mapping,
                                                     const SearcherOptions& options) const override;
  void WriteJson(JsonWriter& w) const override;

 private:
  std::vector<std::vector<std::string>> terms_;
};

}  // namespace nimbo::search
