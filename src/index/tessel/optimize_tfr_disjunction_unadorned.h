#pragma once
// "disjunction:unadorned": a disjunction of term readers that need no
// frequencies, norms or locations becomes one reader over the union of
// their documents. Finish answers that reader, or null unless every
// iterator can be read as a document set.

#include "index/tessel/optimize_tfr_group.h"

namespace nimbo::tessel {

class OptimizeTFRDisjunctionUnadorned final : public OptimizeTFRGroup {
 public:
  using OptimizeTFRGroup::OptimizeTFRGroup;
  Result<std::unique_ptr<index::Optimized>> Finish() override;
};

}  // namespace nimbo::tessel
