/*
 * Checks that Stats accumulates counters by adding, by keeping a maximum and by setting, and that
 * ToJson publishes one entry for each name in kStatNames, keyed by that name.
 */
#include "index/tessel/stats.h"

#include <gtest/gtest.h>

namespace nimbo::tessel {
namespace {

TEST(Stats, PublishesEveryCounterByNameInOrder) {
  Stats stats;
  stats.Add(Stat::TotUpdates, 3);
  stats.Max(Stat::MaxBatchIntroTime, 7);
  // A lower value leaves the maximum alone, so 7 followed by 5 keeps 7.
  stats.Max(Stat::MaxBatchIntroTime, 5);
  stats.Set(Stat::TotMemorySegmentsAtRoot, 2);
  const auto json = stats.ToJson();
  ASSERT_EQ(json.size(), 81u);
  EXPECT_EQ(kStatNames.front(), "TotUpdates");
  EXPECT_EQ(kStatNames[59], "TotFileMergeWrittenBytes");
  EXPECT_EQ(kStatNames.back(), "TotMemorySegmentsAtRoot");
  EXPECT_EQ(json.at("TotUpdates").as_uint64(), 3u);
  EXPECT_EQ(json.at("MaxBatchIntroTime").as_uint64(), 7u);
  EXPECT_EQ(json.at("TotMemorySegmentsAtRoot").as_uint64(), 2u);
}

}  // namespace
}  // namespace nimbo::tessel
