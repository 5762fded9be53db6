/*
 * Asks the index to replace a whole group of children by one pre-combined postings list. The
 * context is passed through the children in order, and the first child starts from none. Any child
 * that declines, any step that yields no context, or an empty group gives null. Only a finished
 * result that is a term field reader becomes a term searcher.
 */
#include "search/searcher/composite_optimization.h"

#include "search/searcher/term_searcher.h"

namespace nimbo::search {

Result<std::unique_ptr<Searcher>> optimizeCompositeSearcher(std::string_view kind, index::IndexReader& reader,
                                                            std::span<const std::unique_ptr<Searcher>> children,
                                                            const SearcherOptions& options) {
  std::unique_ptr<index::OptimizableContext> context;
  for (const auto& child : children) {
    auto* optimizable = dynamic_cast<index::Optimizable*>(child.get());
    if (optimizable == nullptr) return nullptr;
    NIMBO_ASSIGN_OR_RETURN(context, optimizable->Optimize(kind, std::move(context)));
    if (context == nullptr) return nullptr;
  }
  if (context == nullptr) return nullptr;
  NIMBO_ASSIGN_OR_RETURN(auto optimized, context->Finish());
  auto* termReader = dynamic_cast<index::TermFieldReader*>(optimized.get());
  if (termReader == nullptr) return nullptr;
  (void)optimized.release();
  return NewTermSearcherFromReader(reader, std::unique_ptr<index::TermFieldReader>(termReader), kind, "*", 1.0,
                                   options);
}

}  // namespace nimbo::search
