#pragma once
// The tiered merge policy's settings. A plain value: copy it freely; sizes
// are document counts.

#include <boost/json/value.hpp>

#include <cstdint>
#include <functional>
#include <span>

#include "index/tessel/mergeplan/scoring.h"
#include "util/error.h"

namespace nimbo::tessel::mergeplan {

// The largest MaxSegmentSize accepted, well inside the 32-bit local numbers
// that deletion bitmaps hold.
inline constexpr int64_t kMaxSegmentSizeLimit = (int64_t{1} << 31) - 1;

struct MergePlanOptions {
  // Segments a tier may hold before it must be merged (below 1 counts as 1).
  int64_t MaxSegmentsPerTier = 10;
  // Largest live document count of a merged segment; segments at half of
  // it or more are never merged.
  int64_t MaxSegmentSize = 5000000;
  // Factor by which each tier's segment size grows (below 1.0 counts as 1.0).
  double TierGrowth = 10.0;
  // Most segments merged into one.
  int64_t SegmentsPerMergeTask = 10;
  // Sizes below this count as this size when budgeting and scoring, so
  // that tiny segments do not make tiny tiers.
  int64_t FloorSegmentSize = 2000;
  // Exponent favouring merges that drop many deleted documents.
  double ReclaimDeletesWeight = 2.0;

  // Replaceable rules; an empty function means the default rule. Never
  // read from JSON.
  std::function<int64_t(int64_t totalSize, int64_t firstTierSize, const MergePlanOptions&)> CalcBudget =
      mergeplan::CalcBudget;
  std::function<double(std::span<const Segment* const>, const MergePlanOptions&)> ScoreSegments =
      mergeplan::ScoreSegments;

  int64_t RaiseToFloorSegmentSize(int64_t size) const { return size > FloorSegmentSize ? size : FloorSegmentSize; }
};

MergePlanOptions DefaultMergePlanOptions();
// Settings for merging everything down to one segment where sizes allow.
MergePlanOptions SingleSegmentMergePlanOptions();

// Fails with "MaxSegmentSize exceeds the size limit" when MaxSegmentSize
// is above kMaxSegmentSizeLimit.
Status ValidateMergePlanOptions(const MergePlanOptions& options);

// The defaults with the fields that `value` names (an object, or null for
// the defaults) put over them, then validated. Errors name the field, e.g.
// "cannot unmarshal string into MergePlanOptions.TierGrowth of type
// float64".
Result<MergePlanOptions> ParseMergePlanOptions(const boost::json::value& value);

}  // namespace nimbo::tessel::mergeplan
