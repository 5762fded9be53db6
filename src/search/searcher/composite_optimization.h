#pragma once
// Offers the engine a whole group of children to replace by one
// pre-combined postings list: each child must take part in group
// optimisations (index::Optimizable); the engine's answer, when it is a
// term reader, becomes a term searcher standing for the group. The
// children are only borrowed: whether to keep them is the caller's call.

#include <memory>
#include <span>
#include <string_view>

#include "index/index_reader.h"
#include "search/searcher.h"
#include "search/searcher_options.h"
#include "util/error.h"

namespace nimbo::search {

// The searcher for the group, or null when some child or the engine
// declines (the engine may still have narrowed the children's postings in
// place, which is what "conjunction" does).
Result<std::unique_ptr<Searcher>> optimizeCompositeSearcher(std::string_view kind, index::IndexReader& reader,
                                                            std::span<const std::unique_ptr<Searcher>> children,
                                                            const SearcherOptions& options);

}  // namespace nimbo::search
