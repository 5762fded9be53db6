/*
 * Reads a phrase query from JSON, analyses its text into positioned terms, builds a multi-phrase
 * searcher and writes the query back. AnalyzedPhrase is the core step: it runs the text through
 * the analyzer chosen for the field and groups the resulting tokens by position. Searcher depends
 * on it and falls back to matching nothing when analysis yields no tokens.
 */
#include "search/query/match_phrase_query.h"

#include <algorithm>

#include "search/query/analyzed_text.h"
#include "search/query/member_decoder.h"
#include "search/searcher/match_none_searcher.h"
#include "search/searcher/phrase_searcher.h"
#include "util/json_writer.h"

namespace nimbo::search {

Result<std::unique_ptr<MatchPhraseQuery>> MatchPhraseQuery::Decode(const boost::json::object& json) {
  auto query = std::make_unique<MatchPhraseQuery>(std::string());
  NIMBO_RETURN_IF_ERROR(DecodeMembers(json, "MatchPhraseQuery",
                                      {{"match_phrase", &query->matchPhrase_},
                                       {"field", &query->field_},
                                       {"analyzer", &query->analyzer_},
                                       {"boost", &query->boost_}}));
  return query;
}

Result<MatchPhraseQuery::Phrase> MatchPhraseQuery::AnalyzedPhrase(const mapping::IndexMapping& mapping) const {
  // Also chooses the field to search, which can differ from field_; the result uses text.Field.
  NIMBO_ASSIGN_OR_RETURN(AnalyzedText text, AnalyzeQueryText(mapping, field_, analyzer_, matchPhrase_));
  Phrase phrase{std::move(text.Field), {}};
  if (text.Tokens.empty()) return phrase;
  // The first minimum and the last maximum are returned; only their Position values are used.
  const auto [first, last] = std::minmax_element(
      text.Tokens.begin(), text.Tokens.end(),
      [](const analysis::Token& a, const analysis::Token& b) { return a.Position < b.Position; });
  // One slot per position across the span. For example, tokens at positions 1, 2 and 4 give 4 - 1
  // + 1 = 4 slots, and slot 2 (position 3) stays an empty gap.
  phrase.Terms.resize(static_cast<size_t>(last->Position - first->Position + 1));
  for (const analysis::Token& token : text.Tokens) {
    // Tokens that share a position, such as synonyms, go into the same slot in stream order.
    phrase.Terms[static_cast<size_t>(token.Position - first->Position)].push_back(token.Term);
  }
  return phrase;
}

Result<std::unique_ptr<search::Searcher>> MatchPhraseQuery::Searcher(index::IndexReader& reader,
                                                                     const mapping::IndexMapping& mapping,
                                                                     const SearcherOptions& options) const {
  NIMBO_ASSIGN_OR_RETURN(Phrase phrase, AnalyzedPhrase(mapping));
  // Empty text, or text the analyzer drops entirely, matches no document rather than failing.
  if (phrase.Terms.empty()) return NewMatchNoneSearcher(reader);
  return NewMultiPhraseSearcher(reader, phrase.Terms, phrase.Field, options);
}

void MatchPhraseQuery::WriteJson(JsonWriter& w) const {
  w.BeginObject().Key("match_phrase").String(matchPhrase_);
  WriteField(w);
  // The analyzer is written only when one is set.
  if (!analyzer_.empty()) w.Key("analyzer").String(analyzer_);
  WriteBoost(w);
  w.EndObject();
}

}  // namespace nimbo::search
