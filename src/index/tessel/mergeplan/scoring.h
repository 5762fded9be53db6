#pragma once
// The tiered policy's two rules, the defaults of MergePlanOptions'
// replaceable CalcBudget and ScoreSegments. Pure functions.

#include <cstdint>
#include <span>

namespace nimbo::tessel::mergeplan {

class Segment;
struct MergePlanOptions;

// How many segments an index of `totalSize` live documents may hold: tiers
// of up to MaxSegmentsPerTier segments, the first of `firstTierSize`
// documents each, each next tier TierGrowth times larger; a partial last
// tier counts its segments rounded up.
int64_t CalcBudget(int64_t totalSize, int64_t firstTierSize, const MergePlanOptions& options);

// How good a merge of `roster` would be; lower is better. Favours rosters
// of like sizes (the first member against the whole), small merges, and
// above all merges that drop many deleted documents. 0 when the roster has
// no documents or no live ones.
double ScoreSegments(std::span<const Segment* const> roster, const MergePlanOptions& options);

}  // namespace nimbo::tessel::mergeplan
