#pragma once
// Passes on only the hits of its child that a test accepts; the others go
// straight back to the pool. Everything but the hits themselves (counts,
// weights, the norm, the pool size) is the child's. Owns the child and the
// test; the index reader must outlive it. One search, one thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "search/searcher.h"

namespace nimbo::search {

// Decides whether a hit stays. It may read the hit but not keep it; it owns
// whatever it needs (a doc-value reader, say), which lives as long as the
// searcher. A test that cannot decide rejects.
using FilterFunc = std::move_only_function<bool(const DocumentMatch& hit)>;

class FilteringSearcher final : public Searcher {
 public:
  FilteringSearcher(std::unique_ptr<Searcher> child, FilterFunc accept)
      : child_(std::move(child)), accept_(std::move(accept)) {}

  // The child's hit if accepted, else the next accepted one.
  Result<DocumentMatch*> Advance(SearchContext& ctx, std::string_view id) override;
  Status Close() override { return child_->Close(); }
  // The child's estimate: filtering is not known in advance.
  uint64_t Count() const override { return child_->Count(); }
  int DocumentMatchPoolSize() const override { return child_->DocumentMatchPoolSize(); }
  int Min() const override { return child_->Min(); }
  Result<DocumentMatch*> Next(SearchContext& ctx) override;
  void SetQueryNorm(double norm) override { child_->SetQueryNorm(norm); }
  uint64_t Size() const override { return sizeof(*this) + child_->Size(); }
  double Weight() const override { return child_->Weight(); }

 private:
  // `hit` if accepted; else it is put back and the next accepted one taken.
  Result<DocumentMatch*> acceptOrNext(SearchContext& ctx, DocumentMatch* hit);

  std::unique_ptr<Searcher> child_;
  FilterFunc accept_;
};

std::unique_ptr<Searcher> NewFilteringSearcher(std::unique_ptr<Searcher> child, FilterFunc accept);

}  // namespace nimbo::search
