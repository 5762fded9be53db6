/*
 * Tests the merge planner and its options. The planner picks groups of segments to merge from
 * their IDs, full sizes and live sizes, within a budget of how many segments may stay. The options
 * cover budget and scoring rules that can be replaced, validation against a size limit, and
 * parsing from JSON. FakeSegment supplies fixed sizes, and Segments owns them and hands the
 * planner a span of base pointers. MustPlan unwraps the two layers of Plan's result: the outer one
 * for an error, the inner one for whether a plan came out.
 */
#include "index/tessel/mergeplan/merge_plan.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include <cmath>
#include <deque>

namespace nimbo::tessel::mergeplan {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The full size includes deleted documents, while the live size does not.
struct FakeSegment final : Segment {
  FakeSegment(uint64_t id, uint64_t full, uint64_t live) : id(id), full(full), live(live) {}
  uint64_t Id() const override { return id; }
  uint64_t FullSize() const override { return full; }
  uint64_t LiveSize() const override { return live; }
  uint64_t id, full, live;
};

// Segments to plan over; pointers into a deque stay valid as it grows.
class Segments {
 public:
  // Adds a segment with `live` documents and `deleted` more deleted ones.
  Segments& Add(uint64_t id, uint64_t live, uint64_t deleted = 0) {
    // Deleted documents are added on top of the live ones to give the full size, so Add(3, 1000,
    // 3000) makes a segment of 4000 with 1000 live.
    owned_.emplace_back(id, live + deleted, live);
    views_.push_back(&owned_.back());
    return *this;
  }
  Segments& AddMany(uint64_t firstId, int count, uint64_t live) {
    for (int i = 0; i < count; ++i) Add(firstId + i, live);
    return *this;
  }
  std::span<const Segment* const> View() const { return views_; }

 private:
  std::deque<FakeSegment> owned_;
  std::vector<const Segment*> views_;
};

std::vector<uint64_t> Ids(const MergeTask& task) {
  std::vector<uint64_t> ids;
  for (const Segment* s : task.Segments) ids.push_back(s->Id());
  return ids;
}

// Falls back to an empty plan when there is none, so the failed expectation is reported and the
// test carries on.
MergePlan MustPlan(const Segments& segments, const MergePlanOptions* options = nullptr) {
  auto plan = Plan(segments.View(), options);
  EXPECT_TRUE(plan.has_value());
  EXPECT_TRUE(plan->has_value()) << "expected a plan";
  return plan->value_or(MergePlan{});
}

TEST(MergePlan, NoPlanForFewerThanTwoSegments) {
  Segments none;
  Segments one;
  one.Add(1, 5);
  for (const Segments* segments : {&none, &one}) {
    auto plan = Plan(segments->View());
    ASSERT_TRUE(plan.has_value());
    // Fewer than two segments is not an error: the outer result holds a value, but no plan.
    EXPECT_FALSE(plan->has_value());
  }
}

TEST(MergePlan, ElevenSmallSegmentsMergeTheTenLowestIds) {
  // Given in descending ID order: equal sizes are planned by ascending ID.
  Segments segments;
  // The loop ends once id drops to 0, so IDs 11 down to 1 are added.
  for (uint64_t id = 11; id >= 1; --id) segments.Add(id, 1000);
  const MergePlan plan = MustPlan(segments);
  ASSERT_EQ(plan.Tasks.size(), 1u);
  // 11 × 1000 gives a budget of 6 (see CalcBudget below), so 11 segments are too many. Ten of them
  // go into the task, those with the lowest IDs.
  EXPECT_THAT(Ids(plan.Tasks[0]), ElementsAre(1, 2, 3, 4, 5, 6, 7, 8, 9, 10));
}

TEST(MergePlan, TenSmallSegmentsMergeIntoOne) {
  Segments segments;
  segments.AddMany(1, 10, 1000);
  const MergePlan plan = MustPlan(segments);
  ASSERT_EQ(plan.Tasks.size(), 1u);
  // 10 × 1000 gives a budget of 5, so all ten merge.
  EXPECT_EQ(plan.Tasks[0].Segments.size(), 10u);
}

TEST(MergePlan, WithinBudgetGivesAPlanWithoutTasks) {
  Segments segments;
  segments.AddMany(1, 5, 2000);
  EXPECT_TRUE(MustPlan(segments).Tasks.empty()) << "5 segments of the floor size fit a budget of 5";
}

TEST(MergePlan, SegmentsAtHalfTheMaximumSizeAreNeverMerged) {
  // With no budget at all every eligible segment must be merged.
  MergePlanOptions noBudget;
  // A budget of zero means no segment may stay unmerged unless it is not eligible.
  noBudget.CalcBudget = [](int64_t, int64_t, const MergePlanOptions&) { return int64_t{0}; };
  Segments segments;
  // The default maximum size is 5000000 (see the parsing test). So 2500000, exactly half of it,
  // stays out, while 2499999 merges along with segment 1.
  segments.Add(100, 2500000).Add(101, 2499999).Add(1, 1000);
  const MergePlan plan = MustPlan(segments, &noBudget);
  std::vector<uint64_t> merged;
  for (const MergeTask& task : plan.Tasks) {
    for (uint64_t id : Ids(task)) merged.push_back(id);
  }
  EXPECT_THAT(merged, ::testing::UnorderedElementsAre(101, 1));
}

TEST(MergePlan, SegmentsWithoutLiveDocumentsFormTheFirstTask) {
  Segments segments;
  segments.Add(7, 0, 50).AddMany(1, 11, 1000).Add(3'000, 0, 10);
  const MergePlan plan = MustPlan(segments);
  ASSERT_EQ(plan.Tasks.size(), 2u);
  // Segments with no live documents are grouped together first, whatever their place in the input.
  EXPECT_THAT(Ids(plan.Tasks[0]), ElementsAre(7, 3000));
  // The empties count against the budget as one task: 11 + 1 > 6.
  EXPECT_EQ(plan.Tasks[1].Segments.size(), 10u);
}

TEST(MergePlan, RosterPassesOverSegmentsThatWouldExceedTheMaximumSize) {
  MergePlanOptions options;
  options.MaxSegmentSize = 10000;
  options.FloorSegmentSize = 1;
  options.MaxSegmentsPerTier = 1;
  Segments segments;
  segments.Add(1, 4000).Add(2, 4000).Add(3, 3000).Add(4, 1000);
  const MergePlan plan = MustPlan(segments, &options);
  ASSERT_EQ(plan.Tasks.size(), 1u);
  // 4000 + 4000 + 3000 reaches the maximum, so 3 is skipped and 4 still fits.
  EXPECT_THAT(Ids(plan.Tasks[0]), ElementsAre(1, 2, 4));
}

TEST(MergePlan, FavoursRostersThatDropDeletedDocuments) {
  MergePlanOptions options;
  options.SegmentsPerMergeTask = 2;
  options.MaxSegmentsPerTier = 2;
  Segments segments;
  // Segments 3 and 4 each carry 3000 deleted documents next to 1000 live ones.
  segments.Add(1, 1000).Add(2, 1000).Add(3, 1000, 3000).Add(4, 1000, 3000);
  const MergePlan plan = MustPlan(segments, &options);
  ASSERT_FALSE(plan.Tasks.empty());
  // The roster with deletions gets the lower score, and lower scores win, as the lastFirst rule
  // below shows by negating IDs.
  EXPECT_THAT(Ids(plan.Tasks[0]), ElementsAre(3, 4));
}

TEST(MergePlan, UsesReplacedBudgetAndScoreRules) {
  Segments segments;
  segments.AddMany(1, 11, 1000);

  MergePlanOptions generous;
  generous.CalcBudget = [](int64_t, int64_t, const MergePlanOptions&) { return int64_t{100}; };
  // A budget of 100 allows all 11 segments to stay.
  EXPECT_TRUE(MustPlan(segments, &generous).Tasks.empty());

  // Prefers the roster whose first member has the highest ID: the last one.
  MergePlanOptions lastFirst;
  lastFirst.ScoreSegments = [](std::span<const Segment* const> roster, const MergePlanOptions&) {
    return -static_cast<double>(roster.front()->Id());
  };
  const MergePlan plan = MustPlan(segments, &lastFirst);
  ASSERT_FALSE(plan.Tasks.empty());
  // Only 11 has no higher ID after it, so its roster holds just itself.
  EXPECT_THAT(Ids(plan.Tasks[0]), ElementsAre(11));

  MergePlanOptions emptyRules;
  emptyRules.CalcBudget = nullptr;
  emptyRules.ScoreSegments = nullptr;
  // Null rules do not stop planning; one task still comes out, as with the defaults.
  ASSERT_EQ(MustPlan(segments, &emptyRules).Tasks.size(), 1u);
}

TEST(CalcBudget, CountsSegmentsPerTier) {
  MergePlanOptions clamped;
  clamped.MaxSegmentsPerTier = 0;
  clamped.TierGrowth = 0.5;
  struct Case {
    int64_t total, firstTier;
    const MergePlanOptions& options;
    int64_t budget;
  };
  const MergePlanOptions defaults;
  // For the first case, 11000 over segments of 2000 is 5.5, which rounds up to 6; 10000 gives
  // exactly 5.
  const Case cases[] = {
      {11000, 2000, defaults, 6},
      {10000, 2000, defaults, 5},
      {0, 2000, defaults, 0},
      // A full first tier of 10 × 2000, then 3 of the next tier's 20000.
      {80000, 2000, defaults, 13},
      // One segment per tier, tiers not growing, first tier size at least 1.
      {3000, 1000, clamped, 3},
      {3, 0, clamped, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CalcBudget(c.total, c.firstTier, c.options), c.budget) << c.total << " over " << c.firstTier;
  }
  MergePlanOptions steep;
  steep.TierGrowth = 1e300;
  EXPECT_EQ(CalcBudget(INT64_MAX, 1, steep), 11) << "a tier size past the int64 range ends the loop";
}

TEST(ScoreSegments, BalanceSizeAndDeletions) {
  const MergePlanOptions options;
  Segments ten;
  ten.AddMany(1, 10, 1000);
  // The first factor is the largest segment's share of the roster total, here 1000 of 10000. The
  // second is that total raised to the power 0.05.
  EXPECT_DOUBLE_EQ(ScoreSegments(ten.View(), options), 0.1 * std::pow(10000.0, 0.05));

  // Half the documents deleted: the live ratio 0.5 squared.
  Segments halfDeleted;
  halfDeleted.Add(1, 3000, 3000).Add(2, 3000, 3000);
  // Here the largest share is 3000 of 6000, and the live-ratio factor is 0.5 squared.
  EXPECT_DOUBLE_EQ(ScoreSegments(halfDeleted.View(), options), 0.5 * std::pow(6000.0, 0.05) * 0.25);

  Segments allDeleted;
  allDeleted.Add(1, 0, 10).Add(2, 0, 5);
  // A roster with no live documents scores exactly 0, which is as low as a score can get.
  EXPECT_EQ(ScoreSegments(allDeleted.View(), options), 0.0);
}

TEST(MergePlanOptions, ForcedMergeValuesAndSizeLimit) {
  const MergePlanOptions single = SingleSegmentMergePlanOptions();
  EXPECT_EQ(single.MaxSegmentsPerTier, 1);
  // 1073741824 is 2^30, used for both the maximum and the floor size.
  EXPECT_EQ(single.MaxSegmentSize, 1073741824);
  EXPECT_EQ(single.TierGrowth, 1.0);
  EXPECT_EQ(single.FloorSegmentSize, 1073741824);
  EXPECT_TRUE(ValidateMergePlanOptions(single).has_value());

  MergePlanOptions options;
  // The size limit is 2^31: one less is valid, 2^31 itself is rejected.
  options.MaxSegmentSize = (int64_t{1} << 31) - 1;
  EXPECT_TRUE(ValidateMergePlanOptions(options).has_value());
  options.MaxSegmentSize = int64_t{1} << 31;
  auto status = ValidateMergePlanOptions(options);
  ASSERT_FALSE(status.has_value());
  EXPECT_EQ(status.error().message(), "MaxSegmentSize exceeds the size limit");
}

TEST(MergePlanOptions, ParsesFieldsByNameOverTheDefaults) {
  // Keys are matched by exact name. The lowercase duplicate does not override MaxSegmentSize, and
  // unknown keys are ignored. 1000.0 is taken as an integer, and 4 is taken as a float.
  auto parsed = ParseMergePlanOptions(boost::json::parse(
      R"({"MaxSegmentsPerTier": 3, "MaxSegmentSize": 1000.0, "TierGrowth": 4, "SegmentsPerMergeTask": 5,
          "FloorSegmentSize": 7, "ReclaimDeletesWeight": 0.5, "maxsegmentsize": 9, "Other": "x"})"));
  ASSERT_TRUE(parsed.has_value()) << parsed.error().message();
  EXPECT_EQ(parsed->MaxSegmentsPerTier, 3);
  EXPECT_EQ(parsed->MaxSegmentSize, 1000);
  EXPECT_EQ(parsed->TierGrowth, 4.0);
  EXPECT_EQ(parsed->SegmentsPerMergeTask, 5);
  EXPECT_EQ(parsed->FloorSegmentSize, 7);
  EXPECT_EQ(parsed->ReclaimDeletesWeight, 0.5);

  // A null JSON value leaves every option at its default.
  auto defaults = ParseMergePlanOptions(boost::json::value());
  ASSERT_TRUE(defaults.has_value());
  EXPECT_EQ(defaults->MaxSegmentSize, 5000000);

  struct Case {
    const char* json;
    const char* error;
  };
  // Validation runs after parsing, and a number with a fraction is refused for an integer field,
  // unlike 1000.0 above. Type errors name the JSON kind, the field and the target type.
  const Case errors[] = {
      {R"({"MaxSegmentSize": 2147483648})", "MaxSegmentSize exceeds the size limit"},
      {R"({"TierGrowth": "fast"})", "cannot unmarshal string into MergePlanOptions.TierGrowth of type float64"},
      {R"({"MaxSegmentsPerTier": 1.5})",
       "cannot unmarshal number 1.5 into MergePlanOptions.MaxSegmentsPerTier of type int64"},
      {R"([1])", "cannot unmarshal array into MergePlanOptions"},
  };
  for (const Case& c : errors) {
    auto result = ParseMergePlanOptions(boost::json::parse(c.json));
    ASSERT_FALSE(result.has_value()) << c.json;
    EXPECT_EQ(result.error().message(), c.error);
  }
}

}  // namespace
}  // namespace nimbo::tessel::mergeplan
