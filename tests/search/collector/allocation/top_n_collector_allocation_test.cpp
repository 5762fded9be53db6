// The collector must not allocate per hit: collecting many hits allocates
// exactly as much as collecting a few, whichever store the page uses and
// however often hits enter and leave it.

#include <gtest/gtest.h>

#include "../fake_search.h"
#include "counting_new.h"
#include "numeric/prefix_coded.h"
#include "search/collector/top_n_collector.h"
#include "search/sort_parse.h"

namespace nimbo::search {
namespace {

enum class Scores { Rising, Scattered };

std::vector<double> scores(Scores kind, size_t count) {
  std::vector<double> s(count);
  for (size_t n = 0; n < count; ++n) {
    // Rising scores make every hit enter the page and push one out.
    s[n] = kind == Scores::Rising ? static_cast<double>(n) : static_cast<double>((n * 7919) % 1009);
  }
  return s;
}

// A numeric doc value per hit, short enough for the sort string to need
// no heap storage of its own.
testing::DocValues numbers(size_t count) {
  testing::DocValues values;
  for (size_t n = 0; n < count; ++n) {
    values[testing::InternalID(n)].emplace_back(
        "n", numeric::MustNewPrefixCodedInt64(static_cast<int64_t>((n * 31) % 977), 0));
  }
  return values;
}

struct Page {
  const char* name;
  std::vector<std::string> sort;
  int size;
  int skip;
  std::optional<std::vector<std::string>> after;
};

size_t allocationsFor(const Page& page, Scores kind, size_t count, testing::FakeReader& reader) {
  testing::FakeSearcher searcher(scores(kind, count), 3);
  SortOrder sort = ParseSortOrderStrings(page.sort);
  const size_t before = nimbo::testing::AllocationsOnThisThread();
  {
    auto collector = page.after ? NewTopNCollectorAfter(page.size, std::move(sort), *page.after)
                                : NewTopNCollector(page.size, page.skip, std::move(sort));
    EXPECT_TRUE(collector->Collect(CallContext{}, searcher, reader));
    EXPECT_EQ(collector->Total(), count);
  }
  return nimbo::testing::AllocationsOnThisThread() - before;
}

TEST(TopNCollectorAllocationTest, NoAllocationPerHit) {
  const Page pages[] = {
      {"score, sorted list", {"-_score"}, 10, 0, std::nullopt},
      {"score, heap", {"-_score"}, 100, 50, std::nullopt},
      {"score, after a position", {"_score"}, 10, 0, std::vector<std::string>{"500"}},
      {"numeric field then score", {"n", "-_score"}, 20, 5, std::nullopt},
  };
  constexpr size_t kFew = 2000;
  constexpr size_t kMany = 20000;
  testing::FakeReader reader(numbers(kMany));
  // The first search also pays for statics made on first use.
  allocationsFor(pages[3], Scores::Rising, kFew, reader);
  for (const auto& page : pages) {
    for (const Scores kind : {Scores::Rising, Scores::Scattered}) {
      SCOPED_TRACE(fmt::format("{}, {}", page.name, kind == Scores::Rising ? "rising" : "scattered"));
      EXPECT_EQ(allocationsFor(page, kind, kMany, reader), allocationsFor(page, kind, kFew, reader));
    }
  }
}

}  // namespace
}  // namespace nimbo::search
