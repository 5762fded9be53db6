#pragma once
// The live documents among a list of external IDs, each with the same
// score.

#include <memory>
#include <string>
#include <vector>

#include "index/index_reader.h"
#include "search/searcher/constant_score_searcher.h"
#include "search/searcher_options.h"
#include "util/error.h"

namespace nimbo::search {

class DocIDSearcher final : public ConstantScoreSearcher {
 public:
  using ConstantScoreSearcher::ConstantScoreSearcher;
};

// Count() is the number of IDs asked for, found or not. The reader is
// borrowed for the construction only.
Result<std::unique_ptr<Searcher>> NewDocIDSearcher(index::IndexReader& reader, const std::vector<std::string>& ids,
                                                   double boost, const SearcherOptions& options);

}  // namespace nimbo::search
