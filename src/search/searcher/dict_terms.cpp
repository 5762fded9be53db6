/*
 * Walks a field dictionary from its first entry to its end, keeping the filtered terms, then
 * closes it whatever the walk's outcome.
 */
#include "search/searcher/dict_terms.h"

#include <utility>

#include "search/searcher/disjunction_searcher.h"

namespace nimbo::search {
namespace {

Status walk(index::FieldDict& dict, std::optional<std::string_view> limitField, const TermFilter& keep,
            std::vector<std::string>& terms) {
  // Zero means no limit, both when no field is named and when the process-wide count is 0.
  const size_t limit = limitField ? DisjunctionMaxClauseCount() : 0;
  for (dict.SeekToFirst(); dict.Valid(); dict.Next()) {
    const std::string_view term = dict.entry().Term;
    if (keep && !keep(term)) continue;
    terms.emplace_back(term);
    // With a limit of 2, the third kept term fails the walk.
    if (limit != 0 && terms.size() > limit) return Fail(TooManyClausesError(*limitField, terms.size(), limit));
  }
  return dict.status();
}

}  // namespace

Result<std::vector<std::string>> CollectDictTerms(Result<std::unique_ptr<index::FieldDict>> opened,
                                                  std::optional<std::string_view> limitField,
                                                  const TermFilter& keep) {
  if (!opened) return std::unexpected(std::move(opened).error());
  index::FieldDict& dict = **opened;
  std::vector<std::string> terms;
  Status walked = walk(dict, limitField, keep, terms);
  // Closed before either status is checked, so a failed walk still closes the dictionary; the
  // walk's error is reported first.
  Status closed = dict.Close();
  NIMBO_RETURN_IF_ERROR(walked);
  NIMBO_RETURN_IF_ERROR(closed);
  return terms;
}

}  // namespace nimbo::search
