#include "index/tessel/mergeplan/scoring.h"

#include <algorithm>
#include <cmath>

#include "index/tessel/mergeplan/merge_plan_options.h"
#include "index/tessel/mergeplan/segment.h"

namespace nimbo::tessel::mergeplan {
namespace {

// Converts a grown tier size back to an integer; a size past the int64
// range saturates, which still ends the budget loop on its next step.
int64_t saturatingTrunc(double size) {
  constexpr double kTwoTo63 = 9223372036854775808.0;
  return size >= kTwoTo63 ? INT64_MAX : static_cast<int64_t>(size);
}

}  // namespace

int64_t CalcBudget(int64_t totalSize, int64_t firstTierSize, const MergePlanOptions& options) {
  int64_t tierSize = std::max<int64_t>(firstTierSize, 1);
  const int64_t perTier = std::max<int64_t>(options.MaxSegmentsPerTier, 1);
  const double growth = std::max(options.TierGrowth, 1.0);
  int64_t budget = 0;
  while (totalSize > 0) {
    const double segmentsInTier = static_cast<double>(totalSize) / static_cast<double>(tierSize);
    if (segmentsInTier < static_cast<double>(perTier)) {
      budget += static_cast<int64_t>(std::ceil(segmentsInTier));
      break;
    }
    budget += perTier;
    // A full tier holds at most what is left, up to rounding of the
    // division above; clamp instead of overflowing.
    const __int128 tierTotal = static_cast<__int128>(perTier) * tierSize;
    totalSize = tierTotal >= totalSize ? 0 : totalSize - static_cast<int64_t>(tierTotal);
    tierSize = saturatingTrunc(static_cast<double>(tierSize) * growth);
  }
  return budget;
}

double ScoreSegments(std::span<const Segment* const> roster, const MergePlanOptions& options) {
  int64_t before = 0;
  int64_t after = 0;
  int64_t afterFloored = 0;
  for (const Segment* segment : roster) {
    const auto live = static_cast<int64_t>(segment->LiveSize());
    before += static_cast<int64_t>(segment->FullSize());
    after += live;
    afterFloored += options.RaiseToFloorSegmentSize(live);
  }
  if (before <= 0 || after <= 0 || afterFloored <= 0) return 0;
  // How far the roster is from like sizes: the first (largest) member's
  // share of the whole.
  const double balance = static_cast<double>(options.RaiseToFloorSegmentSize(
                             static_cast<int64_t>(roster.front()->LiveSize()))) /
                         static_cast<double>(afterFloored);
  // A gentle exponent: a steeper one would prefer poor merges of small
  // segments to any large merge.
  double score = balance * std::pow(static_cast<double>(after), 0.05);
  const double liveRatio = static_cast<double>(after) / static_cast<double>(before);
  return score * std::pow(liveRatio, options.ReclaimDeletesWeight);
}

}  // namespace nimbo::tessel::mergeplan
