#pragma once
// Walks the postings of one term in one field and scores each with
// TF-IDF. Owns its term reader and closes it on Close() or, quietly, on
// destruction; the index reader it came from must outlive the searcher.
// One search, one thread.

#include <memory>
#include <string_view>

#include "index/index_reader.h"
#include "index/term_field_reader.h"
#include "search/scorer/term_query_scorer.h"
#include "search/searcher/leaf_walk.h"
#include "search/searcher.h"
#include "search/searcher_options.h"
#include "util/error.h"

namespace nimbo::search {

class TermSearcher final : public Searcher, public index::Optimizable {
 public:
  TermSearcher(std::unique_ptr<index::TermFieldReader> termReader, TermQueryScorer scorer);
  ~TermSearcher() override;

  Result<DocumentMatch*> Advance(SearchContext& ctx, std::string_view id) override;
  Status Close() override;
  uint64_t Count() const override { return reader_->Count(); }
  int DocumentMatchPoolSize() const override { return 1; }
  int Min() const override { return 0; }
  Result<DocumentMatch*> Next(SearchContext& ctx) override;
  void SetQueryNorm(double norm) override { scorer_.SetQueryNorm(norm); }
  uint64_t Size() const override;
  double Weight() const override { return scorer_.Weight(); }

  // Forwards to the term reader when it takes part in group optimisations;
  // otherwise answers no context.
  Result<std::unique_ptr<index::OptimizableContext>> Optimize(
      std::string_view kind, std::unique_ptr<index::OptimizableContext> context) override;

 private:
  std::unique_ptr<index::TermFieldReader> reader_;
  TermQueryScorer scorer_;
  LeafWalk walk_;
  bool closed_ = false;
};

// Opens the postings of `term` in `field`, with frequencies and norms only
// when scoring and locations only when asked for.
Result<std::unique_ptr<Searcher>> NewTermSearcher(index::IndexReader& reader, std::string_view term,
                                                  std::string_view field, double boost,
                                                  const SearcherOptions& options);

// A term searcher over postings already opened, such as a reader standing
// for a whole group of terms; takes the reader and closes it on failure.
Result<std::unique_ptr<Searcher>> NewTermSearcherFromReader(index::IndexReader& reader,
                                                            std::unique_ptr<index::TermFieldReader> termReader,
                                                            std::string_view term, std::string_view field,
                                                            double boost, const SearcherOptions& options);

}  // namespace nimbo::search
