/*
 * Resolves the external IDs through the reader and wraps the documents found in a constant-score
 * searcher that carries the boost.
 */
#include "search/searcher/doc_id_searcher.h"

namespace nimbo::search {

Result<std::unique_ptr<Searcher>> NewDocIDSearcher(index::IndexReader& reader, const std::vector<std::string>& ids,
                                                   double boost, const SearcherOptions& options) {
  // A failed lookup returns its error, and no searcher is built.
  NIMBO_ASSIGN_OR_RETURN(auto found, reader.DocIDReaderOnly(ids));
  return std::make_unique<DocIDSearcher>(std::move(found), ids.size(), boost, options);
}

}  // namespace nimbo::search
