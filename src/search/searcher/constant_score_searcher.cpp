/*
 * Pairs a document-ID reader with a constant scorer. The leaf walk moves the reader, and each
 * document it reports is scored by the reader's current ID.
 */
#include "search/searcher/constant_score_searcher.h"

#include <utility>

namespace nimbo::search {

ConstantScoreSearcher::ConstantScoreSearcher(std::unique_ptr<index::DocIDReader> reader, uint64_t count,
                                             double boost, const SearcherOptions& options)
    : reader_(std::move(reader)), scorer_(1.0, boost, options), count_(count) {}

ConstantScoreSearcher::~ConstantScoreSearcher() { (void)Close(); }

Status ConstantScoreSearcher::Close() {
  // Close takes effect once, whether called directly or from the destructor; later calls return
  // success.
  if (closed_) return {};
  closed_ = true;
  return reader_->Close();
}

Result<DocumentMatch*> ConstantScoreSearcher::Next(SearchContext& ctx) {
  NIMBO_ASSIGN_OR_RETURN(const bool found, walk_.Next(*reader_));
  // A false walk step means the reader is exhausted, and no hit is returned.
  return found ? scorer_.Score(ctx, reader_->id()) : nullptr;
}

Result<DocumentMatch*> ConstantScoreSearcher::Advance(SearchContext& ctx, std::string_view id) {
  NIMBO_ASSIGN_OR_RETURN(const bool found, walk_.Advance(*reader_, id));
  return found ? scorer_.Score(ctx, reader_->id()) : nullptr;
}

uint64_t ConstantScoreSearcher::Size() const { return sizeof(*this) + reader_->Size() + scorer_.Size(); }

}  // namespace nimbo::search
