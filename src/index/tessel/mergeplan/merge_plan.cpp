/*
 * Plans tiered merges in a few steps. Segments are sorted by live size, largest first. Those below
 * half of MaxSegmentSize become eligible, and the budget is computed over their total live size.
 * Eligible segments with no live documents go into a first task together. Then the lowest-scoring
 * roster is taken, again and again, until the eligible segments left plus the tasks made fit the
 * budget. Each task counts as the one segment it will produce.
 */
#include "index/tessel/mergeplan/merge_plan.h"

#include <algorithm>

namespace nimbo::tessel::mergeplan {
namespace {

// Removes `members` from `segments`, keeping the order of the rest.
void removeMembers(std::vector<const Segment*>& segments, std::span<const Segment* const> members) {
  // Linear search of `members` for each segment; remaining segments keep their relative order, so
  // later rosters still run from largest to smallest.
  std::erase_if(segments, [&](const Segment* s) { return std::ranges::find(members, s) != members.end(); });
}

int64_t liveSize(const Segment* segment) { return static_cast<int64_t>(segment->LiveSize()); }

}  // namespace

Result<std::optional<MergePlan>> Plan(std::span<const Segment* const> segments, const MergePlanOptions* options) {
  // Fewer than two segments is no plan at all, as opposed to a plan with no tasks.
  if (segments.size() < 2) return std::nullopt;
  static const MergePlanOptions kDefaults = DefaultMergePlanOptions();
  const MergePlanOptions& o = options != nullptr ? *options : kDefaults;
  // An empty function in the given options falls back to the default rule, so callers may replace
  // just one of the two rules.
  const auto& calcBudget = o.CalcBudget ? o.CalcBudget : kDefaults.CalcBudget;
  const auto& scoreSegments = o.ScoreSegments ? o.ScoreSegments : kDefaults.ScoreSegments;

  std::vector<const Segment*> sorted(segments.begin(), segments.end());
  // Ties broken by ID make the plan deterministic; the largest-first order is what lets
  // ScoreSegments treat roster.front() as the largest member.
  std::ranges::sort(sorted, [](const Segment* a, const Segment* b) {
    if (a->LiveSize() != b->LiveSize()) return a->LiveSize() > b->LiveSize();
    return a->Id() < b->Id();
  });

  // Taken from the smallest of all segments, ineligible ones included, before it is raised to the
  // floor.
  int64_t minLiveSize = liveSize(sorted.back());
  std::vector<const Segment*> eligible;
  int64_t eligibleLiveSize = 0;
  for (const Segment* segment : sorted) {
    // With the default 5000000, a segment of 2500000 live documents is excluded from merging
    // altogether.
    if (liveSize(segment) < o.MaxSegmentSize / 2) {
      eligible.push_back(segment);
      eligibleLiveSize += liveSize(segment);
    }
  }
  // For example, with the default floor of 2000, a smallest segment of 300 documents makes the
  // first tier 2000 documents per segment.
  minLiveSize = o.RaiseToFloorSegmentSize(minLiveSize);
  const int64_t budget = calcBudget(eligibleLiveSize, minLiveSize, o);

  MergePlan plan;
  std::vector<const Segment*> empties;
  std::ranges::copy_if(eligible, std::back_inserter(empties), [](const Segment* s) { return s->LiveSize() == 0; });
  if (!empties.empty()) {
    removeMembers(eligible, empties);
    plan.Tasks.push_back(MergeTask{std::move(empties)});
  }

  std::vector<const Segment*> roster;
  std::vector<const Segment*> best;
  // For example, with a budget of 10 and 12 eligible segments, one roster of 10 leaves 2 eligible
  // plus 1 task, which is 3, and the loop ends.
  while (!eligible.empty() && static_cast<int64_t>(eligible.size() + plan.Tasks.size()) > budget) {
    best.clear();
    double bestScore = 0;
    for (size_t start = 0; start < eligible.size(); ++start) {
      roster.clear();
      int64_t rosterLiveSize = 0;
      // Segments that would push the roster to MaxSegmentSize are passed
      // over; smaller ones further on may still fit.
      for (size_t i = start; i < eligible.size() && static_cast<int64_t>(roster.size()) < o.SegmentsPerMergeTask;
           ++i) {
        if (rosterLiveSize + liveSize(eligible[i]) < o.MaxSegmentSize) {
          roster.push_back(eligible[i]);
          rosterLiveSize += liveSize(eligible[i]);
        }
      }
      if (roster.empty()) continue;
      const double score = scoreSegments(roster, o);
      // Ties keep the earliest start, which is the roster of larger segments.
      if (best.empty() || score < bestScore) {
        best = roster;
        bestScore = score;
      }
    }
    // No roster can be formed, e.g. when SegmentsPerMergeTask is below 1; without this break the
    // loop would never end.
    if (best.empty()) break;
    removeMembers(eligible, best);
    plan.Tasks.push_back(MergeTask{best});
  }
  return plan;
}

}  // namespace nimbo::tessel::mergeplan
