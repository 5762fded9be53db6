#pragma once
// Every live document, each with the same score.

#include <memory>

#include "index/index_reader.h"
#include "search/searcher/constant_score_searcher.h"
#include "search/searcher_options.h"
#include "util/error.h"

namespace nimbo::search {

class MatchAllSearcher final : public ConstantScoreSearcher {
 public:
  using ConstantScoreSearcher::ConstantScoreSearcher;
};

// Count() is the index's document count. The reader is borrowed for the
// construction only.
Result<std::unique_ptr<Searcher>> NewMatchAllSearcher(index::IndexReader& reader, double boost,
                                                      const SearcherOptions& options);

}  // namespace nimbo::search
