#pragma once
// "conjunction": term readers of one conjunction narrow each other's
// iterators, segment by segment, to the documents they all hold, so that
// each walks only the intersection. Finish changes the readers in place
// and answers no new reader.

#include "index/tessel/optimize_tfr_group.h"

namespace nimbo::tessel {

class OptimizeTFRConjunction final : public OptimizeTFRGroup {
 public:
  using OptimizeTFRGroup::OptimizeTFRGroup;
  Result<std::unique_ptr<index::Optimized>> Finish() override;
};

}  // namespace nimbo::tessel
