/*
 * A term searcher pairs one term reader with a scorer. A LeafWalk moves the reader through its
 * postings, and the scorer turns the document at each stop into a match. The factories open the
 * postings with the parts scoring needs, then build the scorer from the index's document count and
 * the term's posting count. Close releases the reader's resources once, whether it is called
 * directly or from the destructor.
 */
#include "search/searcher/term_searcher.h"

#include <utility>

namespace nimbo::search {

TermSearcher::TermSearcher(std::unique_ptr<index::TermFieldReader> termReader, TermQueryScorer scorer)
    : reader_(std::move(termReader)), scorer_(std::move(scorer)) {}

// A destructor cannot report an error, so the status of the close is dropped.
TermSearcher::~TermSearcher() { (void)Close(); }

Status TermSearcher::Close() {
  // The flag stops a second close of the reader when Close was already called before destruction.
  if (closed_) return {};
  closed_ = true;
  // The reader object stays for Count() and Size(); its resources go.
  return reader_->Close();
}

Result<DocumentMatch*> TermSearcher::Next(SearchContext& ctx) {
  // When the walk finds no further posting, the result is nullptr, which marks the end of the
  // term's hits.
  NIMBO_ASSIGN_OR_RETURN(const bool found, walk_.Next(*reader_));
  return found ? scorer_.Score(ctx, reader_->doc()) : nullptr;
}

Result<DocumentMatch*> TermSearcher::Advance(SearchContext& ctx, std::string_view id) {
  NIMBO_ASSIGN_OR_RETURN(const bool found, walk_.Advance(*reader_, id));
  return found ? scorer_.Score(ctx, reader_->doc()) : nullptr;
}

uint64_t TermSearcher::Size() const { return sizeof(*this) + reader_->Size() + scorer_.Size(); }

Result<std::unique_ptr<index::OptimizableContext>> TermSearcher::Optimize(
    std::string_view kind, std::unique_ptr<index::OptimizableContext> context) {
  // Only readers that implement Optimizable take part. Any other reader yields a null context, not
  // an error.
  if (auto* optimizable = dynamic_cast<index::Optimizable*>(reader_.get())) {
    return optimizable->Optimize(kind, std::move(context));
  }
  return nullptr;
}

Result<std::unique_ptr<Searcher>> NewTermSearcher(index::IndexReader& reader, std::string_view term,
                                                  std::string_view field, double boost,
                                                  const SearcherOptions& options) {
  // Frequencies and norms are opened together, and only when scoring. With Score "none", the
  // reader skips both.
  const bool scoring = options.Scoring();
  NIMBO_ASSIGN_OR_RETURN(auto termReader,
                         reader.TermFieldReader(term, field, scoring, scoring, options.IncludeTermVectors));
  return NewTermSearcherFromReader(reader, std::move(termReader), term, field, boost, options);
}

Result<std::unique_ptr<Searcher>> NewTermSearcherFromReader(index::IndexReader& reader,
                                                            std::unique_ptr<index::TermFieldReader> termReader,
                                                            std::string_view term, std::string_view field,
                                                            double boost, const SearcherOptions& options) {
  auto docCount = reader.DocCount();
  // The searcher owns termReader from here on, so a failure must close it before the error is
  // returned.
  if (!docCount) {
    (void)termReader->Close();
    return std::unexpected(std::move(docCount).error());
  }
  // The scorer is given the index's document count and the number of postings for the term, the
  // two counts TF-IDF needs.
  TermQueryScorer scorer(term, field, boost, *docCount, termReader->Count(), options);
  return std::make_unique<TermSearcher>(std::move(termReader), std::move(scorer));
}

}  // namespace nimbo::search
