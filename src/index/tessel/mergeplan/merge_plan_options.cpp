/*
 * Supplies the merge policy's settings as two presets. It also checks MaxSegmentSize against its
 * limit, and reads settings from JSON over the defaults, validating the result.
 */
#include "index/tessel/mergeplan/merge_plan_options.h"

#include "util/json_fields.h"

namespace nimbo::tessel::mergeplan {

MergePlanOptions DefaultMergePlanOptions() { return MergePlanOptions{}; }

MergePlanOptions SingleSegmentMergePlanOptions() {
  MergePlanOptions options;
  // With one segment per tier, growth 1.0 and a floor equal to MaxSegmentSize, every segment
  // counts as 2^30 documents. CalcBudget then returns 1 for any total below 2^30, so Plan merges
  // until one segment plus tasks remains.
  options.MaxSegmentsPerTier = 1;
  options.MaxSegmentSize = int64_t{1} << 30;
  options.TierGrowth = 1.0;
  options.SegmentsPerMergeTask = 10;
  options.FloorSegmentSize = int64_t{1} << 30;
  options.ReclaimDeletesWeight = 2.0;
  return options;
}

Status ValidateMergePlanOptions(const MergePlanOptions& options) {
  if (options.MaxSegmentSize > kMaxSegmentSizeLimit) return Fail("MaxSegmentSize exceeds the size limit");
  return {};
}

Result<MergePlanOptions> ParseMergePlanOptions(const boost::json::value& value) {
  MergePlanOptions options = DefaultMergePlanOptions();
  // Fields that the JSON does not name keep their defaults; the two rule functions are not listed
  // and always stay the defaults.
  NIMBO_RETURN_IF_ERROR(DecodeJsonFields(value, "MergePlanOptions",
                                         {
                                             {"MaxSegmentsPerTier", &options.MaxSegmentsPerTier},
                                             {"MaxSegmentSize", &options.MaxSegmentSize},
                                             {"TierGrowth", &options.TierGrowth},
                                             {"SegmentsPerMergeTask", &options.SegmentsPerMergeTask},
                                             {"FloorSegmentSize", &options.FloorSegmentSize},
                                             {"ReclaimDeletesWeight", &options.ReclaimDeletesWeight},
                                         }));
  // Validated after decoding so that a JSON MaxSegmentSize above kMaxSegmentSizeLimit is rejected
  // as well.
  NIMBO_RETURN_IF_ERROR(ValidateMergePlanOptions(options));
  return options;
}

}  // namespace nimbo::tessel::mergeplan
