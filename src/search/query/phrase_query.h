#pragma once
// Matches the documents holding exact terms at consecutive positions of
// one field. Its field has no default: an empty field is the field with
// the empty name.

#include <boost/json/object.hpp>
#include <memory>
#include <string>
#include <vector>

#include "search/query/query.h"

namespace nimbo::search {

class PhraseQuery final : public ValidatableQuery, public BoostableQuery, public FieldableQuery {
 public:
  PhraseQuery(std::vector<std::string> terms, std::string field) : terms_(std::move(terms)) {
    field_ = std::move(field);
  }

  // {"terms": [..], "field": .., "boost": ..}
  static Result<std::unique_ptr<PhraseQuery>> Decode(const boost::json::object& json);

  const std::vector<std::string>& Terms() const { return terms_; }

  // "phrase query must contain at least one term"
  Status Validate() const override;
  Result<std::unique_ptr<search::Searcher>> Searcher(index::IndexReader& reader, const mapping::IndexMapping& mapping,
                                                     const SearcherOptions& options) const override;
  void WriteJson(JsonWriter& w) const override;

 private:
  std::vector<std::string> terms_;
};

// Validation message of phrase and multi-phrase queries without terms.
inline constexpr std::string_view kErrPhraseWithoutTerms = "phrase query must contain at least one term";

}  // namespace nimbo::search
