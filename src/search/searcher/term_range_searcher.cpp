/*
 * Builds a term-range search by collecting one stretch of the field's dictionary, trimming the
 * bounds the flags exclude, and searching for what is left.
 */
#include "search/searcher/term_range_searcher.h"

#include <string>
#include <vector>

#include "search/searcher/dict_terms.h"
#include "search/searcher/match_none_searcher.h"
#include "search/searcher/multi_term_searcher.h"

namespace nimbo::search {

Result<std::unique_ptr<Searcher>> NewTermRangeSearcher(index::IndexReader& reader,
                                                       std::optional<std::string_view> min,
                                                       std::optional<std::string_view> max,
                                                       std::optional<bool> inclusiveMin,
                                                       std::optional<bool> inclusiveMax, std::string_view field,
                                                       double boost, const SearcherOptions& options) {
  // The dictionary's range takes in every term that begins with its end
  // bound; a 0x00 byte after max keeps only max itself among those.
  std::string end;
  // With no max, end stays empty and is passed as the range's upper bound. For max "cat", end is
  // "cat\0": "cat" sorts below it and "cats" above it, so "cat" is the only term beginning with
  // "cat" that stays.
  if (max) {
    end.assign(*max);
    end.push_back('\0');
  }
  NIMBO_ASSIGN_OR_RETURN(auto terms,
                         CollectDictTerms(reader.FieldDictRange(field, min.value_or(std::string_view()), end),
                                          std::nullopt));
  // An unset inclusiveMin counts as inclusive. Terms come in byte order, so an excluded min can
  // only be the first term.
  if (!inclusiveMin.value_or(true) && min && !terms.empty() && terms.front() == *min) terms.erase(terms.begin());
  // An unset inclusiveMax counts as exclusive. The range above always takes in max itself, so it
  // has to be dropped here.
  if (!inclusiveMax.value_or(false) && max && !terms.empty() && terms.back() == *max) terms.pop_back();
  // No terms left gives a searcher that matches nothing.
  if (terms.empty()) return NewMatchNoneSearcher(reader);
  return NewMultiTermSearcher(reader, terms, field, boost, options, true);
}

}  // namespace nimbo::search
