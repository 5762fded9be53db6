#include "search/searcher/regexp_searcher.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "search/searcher/dict_terms.h"
#include "search/searcher/multi_term_searcher.h"

namespace nimbo::search {
namespace {

struct LiteralPrefix {
  std::string prefix;
  // Every match is the prefix itself.
  bool complete = false;
};

// The bytes every match begins with: the common prefix of the smallest and
// largest strings the pattern can match. When the two are one string that
// the pattern matches, nothing else can match.
LiteralPrefix literalPrefix(const re2::RE2& re) {
  std::string min;
  std::string max;
  // No literal is longer than its pattern's text plus a few bytes of
  // escaped code points; a longer bound would only cost time.
  if (!re.PossibleMatchRange(&min, &max, static_cast<int>(re.pattern().size()) + 4)) return {};
  const auto differ = std::mismatch(min.begin(), min.end(), max.begin(), max.end());
  LiteralPrefix out{.prefix = std::string(min.begin(), differ.first)};
  out.complete = min == max && re2::RE2::FullMatch(min, re);
  return out;
}

}  // namespace

Result<std::unique_ptr<Searcher>> NewRegexpStringSearcher(index::IndexReader& reader, std::string_view pattern,
                                                          std::string_view field, double boost,
                                                          const SearcherOptions& options) {
  if (auto* regexpReader = dynamic_cast<index::IndexReaderRegexp*>(&reader)) {
    // No clause check here: past the limit an unscored search still folds
    // the terms the engine found.
    NIMBO_ASSIGN_OR_RETURN(const auto terms, CollectDictTerms(regexpReader->FieldDictRegexp(field, pattern), std::nullopt));
    return NewMultiTermSearcher(reader, terms, field, boost, options, true);
  }
  NIMBO_ASSIGN_OR_RETURN(const auto compiled, analysis::regexp::Pattern::Compile(pattern));
  return NewRegexpSearcher(reader, compiled, field, boost, options);
}

Result<std::unique_ptr<Searcher>> NewRegexpSearcher(index::IndexReader& reader,
                                                    const analysis::regexp::Pattern& pattern,
                                                    std::string_view field, double boost,
                                                    const SearcherOptions& options) {
  const re2::RE2& re = pattern.Compiled();
  const LiteralPrefix literal = literalPrefix(re);
  if (literal.complete) return NewMultiTermSearcher(reader, {literal.prefix}, field, boost, options, true);
  auto dict = literal.prefix.empty() ? reader.FieldDictAll(field) : reader.FieldDictPrefix(field, literal.prefix);
  const auto matches = [&re](std::string_view term) {
    return re2::RE2::FullMatch(re2::StringPiece(term.data(), term.size()), re);
  };
  NIMBO_ASSIGN_OR_RETURN(const auto terms, CollectDictTerms(std::move(dict), field, matches));
  return NewMultiTermSearcher(reader, terms, field, boost, options, true);
}

}  // namespace nimbo::search
