#pragma once
// "conjunction:unadorned": a conjunction of term readers that need no
// frequencies, norms or locations becomes one reader over the intersection
// of their documents. Finish answers that reader, or null when some
// iterator cannot be read as a document set.

#include "index/tessel/optimize_tfr_group.h"

namespace nimbo::tessel {

class OptimizeTFRConjunctionUnadorned final : public OptimizeTFRGroup {
 public:
  using OptimizeTFRGroup::OptimizeTFRGroup;
  Result<std::unique_ptr<index::Optimized>> Finish() override;
};

}  // namespace nimbo::tessel
