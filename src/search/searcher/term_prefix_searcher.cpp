/*
 * Builds a prefix search: the field's dictionary terms that begin with the prefix become the terms
 * of one multi-term searcher.
 */
#include "search/searcher/term_prefix_searcher.h"

#include "search/searcher/dict_terms.h"
#include "search/searcher/multi_term_searcher.h"

namespace nimbo::search {

Result<std::unique_ptr<Searcher>> NewTermPrefixSearcher(index::IndexReader& reader, std::string_view prefix,
                                                        std::string_view field, double boost,
                                                        const SearcherOptions& options) {
  // Any error from collecting the terms returns here, before a multi-term searcher is built.
  NIMBO_ASSIGN_OR_RETURN(const auto terms, CollectDictTerms(reader.FieldDictPrefix(field, prefix), field));
  return NewMultiTermSearcher(reader, terms, field, boost, options, true);
}

}  // namespace nimbo::search
