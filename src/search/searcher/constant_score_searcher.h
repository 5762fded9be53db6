#pragma once
// Walks a list of document IDs and gives each the same score: the common
// body of the match-all and document-ID searchers. Owns its ID reader and
// closes it on Close() or, quietly, on destruction; the index reader it
// came from must outlive the searcher. One search, one thread.

#include <cstdint>
#include <memory>
#include <string_view>

#include "index/doc_id_reader.h"
#include "search/scorer/constant_scorer.h"
#include "search/searcher/leaf_walk.h"
#include "search/searcher.h"
#include "search/searcher_options.h"

namespace nimbo::search {

class ConstantScoreSearcher : public Searcher {
 public:
  // `count` is what Count() reports: the number of documents the caller
  // expects, which may exceed what the reader finds.
  ConstantScoreSearcher(std::unique_ptr<index::DocIDReader> reader, uint64_t count, double boost,
                        const SearcherOptions& options);
  ~ConstantScoreSearcher() override;

  Result<DocumentMatch*> Advance(SearchContext& ctx, std::string_view id) override;
  Status Close() override;
  uint64_t Count() const override { return count_; }
  int DocumentMatchPoolSize() const override { return 1; }
  int Min() const override { return 0; }
  Result<DocumentMatch*> Next(SearchContext& ctx) override;
  void SetQueryNorm(double norm) override { scorer_.SetQueryNorm(norm); }
  uint64_t Size() const override;
  double Weight() const override { return scorer_.Weight(); }

 private:
  std::unique_ptr<index::DocIDReader> reader_;
  ConstantScorer scorer_;
  uint64_t count_;
  LeafWalk walk_;
  bool closed_ = false;
};

}  // namespace nimbo::search
