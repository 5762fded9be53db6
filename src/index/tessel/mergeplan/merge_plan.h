#pragma once
// Tiered merge planning: which groups of segments to merge so that an index
// keeps few segments per size tier, drops deleted documents, and never
// builds a segment larger than the options allow. A pure function of its
// inputs; safe to call from any task.

#include <optional>
#include <span>
#include <vector>

#include "index/tessel/mergeplan/merge_plan_options.h"
#include "index/tessel/mergeplan/segment.h"
#include "util/error.h"

namespace nimbo::tessel::mergeplan {

// One group of segments to merge into one. The pointers borrow the
// segments given to Plan.
struct MergeTask {
  std::vector<const Segment*> Segments;
};

struct MergePlan {
  std::vector<MergeTask> Tasks;
};

// Plans merges over `segments` with `options` (the defaults when null).
// No plan for fewer than two segments; otherwise a plan, possibly without
// tasks. Segments with no live documents, if any are eligible, make up the
// first task. The returned tasks point into `segments`' pointees, which
// must outlive the plan.
Result<std::optional<MergePlan>> Plan(std::span<const Segment* const> segments,
                                      const MergePlanOptions* options = nullptr);

}  // namespace nimbo::tessel::mergeplan
