/*
 * Expands a fuzzy term into the field's dictionary terms within the allowed edit distance and
 * builds a multi-term searcher over them, with the clause limit enforced. A reader that implements
 * index::IndexReaderFuzzy supplies the candidates itself. Otherwise the dictionary is walked,
 * narrowed to the prefix when there is one, and each term is tested by a bounded Levenshtein
 * distance.
 */
#include "search/searcher/fuzzy_searcher.h"

#include <fmt/format.h>

#include <string>
#include <vector>

#include "search/searcher/dict_terms.h"
#include "search/searcher/levenshtein_distance.h"
#include "search/searcher/multi_term_searcher.h"
#include "util/utf8.h"

namespace nimbo::search {
namespace {

// The characters of `term` that start before byte `prefix`.
std::string_view prefixText(std::string_view term, int64_t prefix) {
  // The loop steps by whole UTF-8 characters, so the cut falls on a character boundary. With
  // prefix 2 and a term that starts with a three-byte character, end goes from 0 to 3 and stops,
  // so the prefix rounds up to 3 bytes.
  size_t end = 0;
  while (end < term.size() && static_cast<int64_t>(end) < prefix) {
    end += DecodeRune(term.substr(end)).length;
  }
  return term.substr(0, end);
}

}  // namespace

Result<std::unique_ptr<Searcher>> NewFuzzySearcher(index::IndexReader& reader, std::string_view term, int64_t prefix,
                                                   int64_t fuzziness, std::string_view field, double boost,
                                                   const SearcherOptions& options) {
  // Both checks run before the reader is touched.
  if (fuzziness > MaxFuzziness) return Fail(fmt::format("fuzziness exceeds max ({})", MaxFuzziness));
  if (fuzziness < 0) return Fail("invalid fuzziness, negative");
  // No edits: the term itself, which always begins with its own prefix.
  // (Edit-distance automata start at one edit.)
  if (fuzziness == 0) return NewMultiTermSearcher(reader, {std::string(term)}, field, boost, options, true);
  const std::string_view prefixTerm = prefixText(term, prefix);
  std::vector<std::string> terms;
  if (auto* fuzzyReader = dynamic_cast<index::IndexReaderFuzzy*>(&reader)) {
    NIMBO_ASSIGN_OR_RETURN(
        terms, CollectDictTerms(fuzzyReader->FieldDictFuzzy(field, term, static_cast<int>(fuzziness), prefixTerm),
                                field));
  } else {
    // One row buffer is shared by every candidate's distance computation.
    std::vector<int> row;
    const auto near = [&](std::string_view candidate) {
      const BoundedDistance d =
          LevenshteinDistanceMaxReuseSlice(term, candidate, static_cast<int>(fuzziness), row);
      // A candidate passes only if the bounded computation did not give up and the distance is
      // within fuzziness.
      return !d.exceeded && d.distance <= fuzziness;
    };
    // A prefix of zero or less, or an empty term, gives an empty prefixTerm, and then the whole
    // field dictionary is scanned.
    auto dict = prefixTerm.empty() ? reader.FieldDictAll(field) : reader.FieldDictPrefix(field, prefixTerm);
    NIMBO_ASSIGN_OR_RETURN(terms, CollectDictTerms(std::move(dict), field, near));
  }
  return NewMultiTermSearcher(reader, terms, field, boost, options, true);
}

}  // namespace nimbo::search
