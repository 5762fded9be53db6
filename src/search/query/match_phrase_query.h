#pragma once
// Matches the documents holding the analysed terms of a text at
// consecutive positions. Positions the analyzer left without a token (a
// removed stop word) are gaps that any term fills.

#include <boost/json/object.hpp>
#include <memory>
#include <string>
#include <vector>

#include "search/query/query.h"

namespace nimbo::search {

class MatchPhraseQuery final : public Query, public BoostableQuery, public FieldableQuery {
 public:
  explicit MatchPhraseQuery(std::string matchPhrase) : matchPhrase_(std::move(matchPhrase)) {}

  // {"match_phrase": .., "field": .., "analyzer": .., "boost": ..}
  static Result<std::unique_ptr<MatchPhraseQuery>> Decode(const boost::json::object& json);

  const std::string& MatchPhrase() const { return matchPhrase_; }
  void SetAnalyzer(std::string analyzer) { analyzer_ = std::move(analyzer); }

  // The field searched and one list of terms per position from the first
  // token's to the last one's, each token's term in its position's list in
  // stream order. No lists when the text has no tokens.
  struct Phrase {
    std::string Field;
    std::vector<std::vector<std::string>> Terms;
  };
  Result<Phrase> AnalyzedPhrase(const mapping::IndexMapping& mapping) const;

  Result<std::unique_ptr<search::Searcher>> Searcher(index::IndexReader& reader, const mapping::IndexMapping& mapping,
                                                     const SearcherOptions& options) const override;
  void WriteJson(JsonWriter& w) const override;

 private:
  std::string matchPhrase_;
  std::string analyzer_;
};

}  // namespace nimbo::search
