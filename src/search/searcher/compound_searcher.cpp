/*
 * Aggregate figures for a searcher that owns a list of children: each call visits the children in
 * list order and either sums their values or forwards the call to them.
 */
#include "search/searcher/compound_searcher.h"

#include <cmath>

#include "util/error.h"

namespace nimbo::search {

Status CompoundSearcher::Close() {
  Status first;
  for (const auto& searcher : searchers_) {
    // Every child is closed even after one fails; only the first error is kept.
    if (auto closed = searcher->Close(); !closed && first) first = std::move(closed);
  }
  return first;
}

uint64_t CompoundSearcher::Count() const {
  uint64_t sum = 0;
  for (const auto& searcher : searchers_) sum += searcher->Count();
  return sum;
}

int CompoundSearcher::DocumentMatchPoolSize() const {
  // One current hit per child, plus each child's own need. For example, three children that need 1
  // each give 3 + 3 = 6.
  int size = static_cast<int>(searchers_.size());
  for (const auto& searcher : searchers_) size += searcher->DocumentMatchPoolSize();
  return size;
}

void CompoundSearcher::SetQueryNorm(double norm) {
  for (const auto& searcher : searchers_) searcher->SetQueryNorm(norm);
}

std::unique_ptr<Searcher> CompoundSearcher::TakeSoleChild() {
  NIMBO_CHECK(searchers_.size() == 1);
  std::unique_ptr<Searcher> child = std::move(searchers_.front());
  searchers_.clear();
  return child;
}

uint64_t CompoundSearcher::Size() const {
  // Its own footprint plus one pointer per child slot, then the children's sizes.
  uint64_t size = sizeof(*this) + searchers_.size() * sizeof(void*);
  for (const auto& searcher : searchers_) size += searcher->Size();
  return size;
}

double CompoundSearcher::Weight() const {
  double sum = 0;
  for (const auto& searcher : searchers_) sum += searcher->Weight();
  return sum;
}

double SetQueryNormOfChildren(std::span<const std::unique_ptr<Searcher>> children) {
  double sum = 0;
  for (const auto& child : children) sum += child->Weight();
  // With weights summing to 4 the norm is 1/√4 = 0.5.
  const double norm = 1.0 / std::sqrt(sum);
  for (const auto& child : children) child->SetQueryNorm(norm);
  return norm;
}

}  // namespace nimbo::search
