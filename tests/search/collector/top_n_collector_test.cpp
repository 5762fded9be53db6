// The top-N collector: paging by offset and after a position, the order of
// hits against a sort done by hand, cancellation, and errors.

#include "search/collector/top_n_collector.h"

#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "fake_search.h"
#include "search/facet/facets_builder.h"
#include "search/sort_parse.h"

namespace nimbo::search {
namespace {

using testing::ExternalID;
using testing::FakeReader;
using testing::FakeSearcher;
using testing::InternalID;

// 60 hits: scores with many ties; a "cat" doc value on most of them.
constexpr size_t kHits = 60;

// Checks the top-N collector against a fake searcher and reader: 60 hits with many tied scores and
// a category doc value; pages by offset and after a position, compared with a stable sort done by
// hand; the sort values returned hits carry; the hit pool's preallocation; handlers wrapped to
// record hits and flushes; cancellation; errors; and facets fed from doc values. scores, category
// and docValues build the input, while sortedByHand, expectedIDs and ids turn the input and the
// results into comparable ID lists. Scores take eleven values from 0 to 2.5; hit 3, for example,
// gets (21 % 11) / 4 = 2.5.
std::vector<double> scores() {
  std::vector<double> s(kHits);
  for (size_t n = 0; n < kHits; ++n) s[n] = static_cast<double>((n * 7) % 11) / 4;
  return s;
}

// Category of hit n, or none (no doc value) for every ninth hit.
std::optional<std::string> category(size_t n) {
  // Hits 4, 13, 22, 31, 40, 49 and 58 have no category, seven of the 60.
  if (n % 9 == 4) return std::nullopt;
  // (n*5)%4 cycles a, b, c, d over hits 0 to 3; hit 2, for example, gives 10 % 4 = 2, so c.
  return std::string(1, static_cast<char>('a' + (n * 5) % 4));
}

testing::DocValues docValues() {
  testing::DocValues values;
  for (size_t n = 0; n < kHits; ++n) {
    if (auto c = category(n)) values[InternalID(n)].emplace_back("cat", *c);
    // Every hit gets the other value, so a facet builder sees doc values beyond the sort's field.
    values[InternalID(n)].emplace_back("other", "x");
  }
  return values;
}

// Hit numbers (0-based) sorted by hand for each sort order of the tests;
// ties fall back to the order the searcher produced them.
std::vector<size_t> sortedByHand(const std::vector<std::string>& sort) {
  const auto s = scores();
  std::vector<size_t> order(kHits);
  std::iota(order.begin(), order.end(), 0);
  // Ascending, a missing category becomes HighTerm, so it sorts after a to d, which matches the
  // collector putting missing values last.
  const auto cat = [](size_t n) { return category(n).value_or(std::string(HighTerm)); };
  std::function<bool(size_t, size_t)> before;
  if (sort == std::vector<std::string>{"-_score"}) {
    before = [&](size_t a, size_t b) { return s[a] > s[b]; };
  } else if (sort == std::vector<std::string>{"_score"}) {
    before = [&](size_t a, size_t b) { return s[a] < s[b]; };
  } else if (sort == std::vector<std::string>{"cat", "-_score"}) {
    before = [&](size_t a, size_t b) { return cat(a) != cat(b) ? cat(a) < cat(b) : s[a] > s[b]; };
  } else if (sort == std::vector<std::string>{"-cat", "_id"}) {
    // Descending with missing last: no value sorts below every value.
    const auto down = [](size_t n) { return category(n).value_or(std::string(LowTerm)); };
    before = [&, down](size_t a, size_t b) {
      return down(a) != down(b) ? down(a) > down(b) : ExternalID(a) < ExternalID(b);
    };
  } else {
    ADD_FAILURE() << "no hand sort for this order";
    return order;
  }
  std::stable_sort(order.begin(), order.end(), before);
  return order;
}

std::vector<std::string> ids(const DocumentMatchCollection& hits) {
  std::vector<std::string> out;
  for (const DocumentMatch* hit : hits) out.push_back(hit->ID);
  return out;
}

std::vector<std::string> expectedIDs(const std::vector<size_t>& order, size_t from, size_t size) {
  std::vector<std::string> out;
  // Stops at the end of order, so a from of 60 or more yields an empty page.
  for (size_t i = from; i < order.size() && i < from + size; ++i) out.push_back(ExternalID(order[i]));
  return out;
}

TEST(TopNCollectorTest, PagesAgreeWithSortingByHand) {
  struct Case {
    std::vector<std::string> sort;
    int size;
    int from;
    bool sortedList;
  };
  // In these cases the sorted list is used exactly where size plus from is at most 10: 7 from 3
  // uses it, 7 from 13 does not.
  const Case cases[] = {
      {{"-_score"}, 10, 0, true},    {{"-_score"}, 5, 6, false},       {{"-_score"}, 3, 0, true},
      {{"-_score"}, 0, 0, true},     {{"-_score"}, 10, 55, false},     {{"-_score"}, 10, 60, false},
      {{"-_score"}, 10, 100, false}, {{"-_score"}, 100, 0, false},     {{"_score"}, 7, 3, true},
      {{"_score"}, 7, 13, false},    {{"cat", "-_score"}, 4, 4, true}, {{"cat", "-_score"}, 25, 20, false},
      {{"-cat", "_id"}, 8, 0, true}, {{"-cat", "_id"}, 30, 25, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("sort {} size {} from {}", fmt::join(c.sort, ","), c.size, c.from));
    FakeSearcher searcher(scores());
    // Makes the fake searcher attach occurrences; the loop below expects each returned hit to hold
    // them as one location of field f, term t.
    searcher.GatherLocations();
    FakeReader reader(docValues());
    auto collector = NewTopNCollector(c.size, c.from, ParseSortOrderStrings(c.sort));
    EXPECT_EQ(collector->UsesSortedList(), c.sortedList);
    ASSERT_TRUE(collector->Collect(CallContext{}, searcher, reader));

    EXPECT_EQ(ids(collector->Results()), expectedIDs(sortedByHand(c.sort), c.from, c.size));
    // Total counts every matching hit, not just the page, and MaxScore is the top of scores(),
    // 10/4.
    EXPECT_EQ(collector->Total(), kHits);
    EXPECT_EQ(collector->MaxScore(), 2.5);
    for (const DocumentMatch* hit : collector->Results()) {
      EXPECT_EQ(hit->Sort.size(), c.sort.size());
      EXPECT_EQ(hit->Locations.at("f").at("t").size(), 1u) << "locations completed";
    }
  }
}

TEST(TopNCollectorTest, SortValuesOfReturnedHits) {
  FakeSearcher searcher(scores());
  FakeReader reader(docValues());
  auto byScore = NewTopNCollector(3, 0, SortOrder::ByScoreDescending());
  ASSERT_TRUE(byScore->Collect(CallContext{}, searcher, reader));
  // A score key stores the literal _score rather than the number, and a score-only sort reads no
  // doc values.
  for (const DocumentMatch* hit : byScore->Results()) EXPECT_EQ(hit->Sort, std::vector<std::string>{"_score"});
  EXPECT_TRUE(reader.docValueFields().empty());

  FakeSearcher again(scores());
  // The same reader is reused and records only cat, so neither the score key nor the ID key reads
  // doc values.
  auto byField = NewTopNCollector(60, 0, ParseSortOrderStrings({"cat", "_score", "_id"}));
  ASSERT_TRUE(byField->Collect(CallContext{}, again, reader));
  EXPECT_EQ(reader.docValueFields(), std::vector<std::string>{"cat"});
  const DocumentMatch& first = *byField->Results().front();
  EXPECT_EQ(first.Sort, (std::vector<std::string>{"a", "_score", first.ID}));
  const DocumentMatch& last = *byField->Results().back();
  // The last hit is one with no category, whose sort value is HighTerm.
  EXPECT_EQ(last.Sort[0], HighTerm);
}

TEST(TopNCollectorTest, SearchAfterStartsRightAfterThePosition) {
  const std::vector<std::string> sort{"cat", "-_score"};
  const auto order = sortedByHand(sort);
  const auto s = scores();
  // Rank 59 is the last, so the page after it is empty. Ranks 58 and 59 are hits with no category,
  // which the tie loop below treats as equal nullopt values.
  for (const size_t at : {size_t{0}, size_t{9}, size_t{30}, size_t{58}, size_t{59}}) {
    SCOPED_TRACE(at);
    // The position of the hit at rank `at`, exactly as its sort values.
    const size_t n = order[at];
    // The score is written with fmt's default formatting, 2.5 for hit 3, for example, and the
    // collector parses it back.
    std::vector<std::string> after{category(n).value_or(std::string(HighTerm)), fmt::format("{}", s[n])};
    for (const int size : {3, 20}) {
      FakeSearcher searcher(scores());
      FakeReader reader(docValues());
      auto collector = NewTopNCollectorAfter(size, ParseSortOrderStrings(sort), after);
      ASSERT_TRUE(collector->Collect(CallContext{}, searcher, reader));
      // Hits tying with the position on every key are excluded too.
      size_t first = at + 1;
      while (first < order.size() && category(order[first]) == category(n) && s[order[first]] == s[n]) ++first;
      EXPECT_EQ(ids(collector->Results()), expectedIDs(order, first, size));
      EXPECT_EQ(collector->Total(), kHits);
    }
  }
}

TEST(TopNCollectorTest, SearchAfterByIDAndUnparsableScore) {
  FakeSearcher searcher(scores());
  FakeReader reader;
  // An empty reader is enough because sorting by _id needs no doc values. doc-041 is hit 41, so
  // the page starts at hit 42.
  auto collector = NewTopNCollectorAfter(3, ParseSortOrderStrings({"_id"}), {"doc-041"});
  ASSERT_TRUE(collector->Collect(CallContext{}, searcher, reader));
  EXPECT_EQ(ids(collector->Results()), (std::vector<std::string>{"doc-042", "doc-043", "doc-044"}));

  // A score that does not parse counts as 0: every hit scoring above 0
  // comes after it in ascending order.
  FakeSearcher again(scores());
  auto byScore = NewTopNCollectorAfter(100, ParseSortOrderStrings({"_score"}), {"high"});
  ASSERT_TRUE(byScore->Collect(CallContext{}, again, reader));
  const auto s = scores();
  // Hits whose number is divisible by 11 score 0, six of them, so 54 are expected; hits tying at 0
  // are excluded like any tie.
  EXPECT_EQ(byScore->Results().size(),
            static_cast<size_t>(std::count_if(s.begin(), s.end(), [](double x) { return x > 0; })));
}

TEST(TopNCollectorTest, TiesKeepTheSearchersOrder) {
  // Equal scores tie on the score key; an empty sort order ties on every
  // hit whatever its score.
  struct Case {
    std::vector<double> scores;
    std::vector<std::string> sort;
    int size;
    int from;
  };
  const Case cases[] = {
      {std::vector<double>(50, 1.0), {"-_score"}, 4, 0},
      {std::vector<double>(50, 1.0), {"-_score"}, 40, 3},
      {scores(), {}, 5, 2},
      {scores(), {}, 30, 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("{} keys, size {} from {}", c.sort.size(), c.size, c.from));
    FakeSearcher searcher(c.scores);
    FakeReader reader;
    auto collector = NewTopNCollector(c.size, c.from, ParseSortOrderStrings(c.sort));
    ASSERT_TRUE(collector->Collect(CallContext{}, searcher, reader));
    std::vector<size_t> inOrder(c.scores.size());
    std::iota(inOrder.begin(), inOrder.end(), 0);
    EXPECT_EQ(ids(collector->Results()),
              expectedIDs(inOrder, static_cast<size_t>(c.from), static_cast<size_t>(c.size)));
  }
}

TEST(TopNCollectorTest, LargePagePreallocatesAtMostTheCap) {
  std::vector<double> s(3000);
  // Each score from 0 to 999 occurs three times, at n, n+1000 and n+2000.
  for (size_t n = 0; n < s.size(); ++n) s[n] = static_cast<double>(n % 1000);
  FakeSearcher searcher(s, 7);
  FakeReader reader;
  auto collector = NewTopNCollector(2000, 0, SortOrder::ByScoreDescending());
  size_t preallocated = 0;
  CallContext ctx;
  ctx.MakeDocumentMatchHandler = [&](SearchContext& sctx) {
    preallocated = sctx.DocumentMatchPool->Available();
    return MakeTopNDocumentMatchHandler(sctx);
  };
  ASSERT_TRUE(collector->Collect(ctx, searcher, reader));
  // The pool is filled once, before any hit, with 1001 for a page of 2000, plus the 7 given to the
  // fake searcher.
  EXPECT_EQ(preallocated, 1001u + 7u);
  const auto& hits = collector->Results();
  ASSERT_EQ(hits.size(), 2000u);
  EXPECT_TRUE(std::is_sorted(hits.begin(), hits.end(), [](const DocumentMatch* a, const DocumentMatch* b) {
    return a->Score > b->Score || (a->Score == b->Score && a->HitNumber < b->HitNumber);
  }));
  EXPECT_EQ(hits.front()->Score, 999);
  // The 2000 hits are three each of scores 999 down to 334 (1998 hits) plus two of the three at
  // 333, so the last score is 333, with ties kept in hit-number order.
  EXPECT_EQ(hits.back()->Score, 333);
}

// Records what a handler is asked to do, wrapping the collector's own.
struct RecordingHandler {
  int hits = 0;
  int flushes = 0;
  bool sawIDs = true;
  // When set, the flush returns this failure before the collector's own handler is flushed.
  std::optional<std::string> failFlush;

  MakeDocumentMatchHandler maker(bool loadIDs) {
    return [this, loadIDs](SearchContext& sctx) -> Result<HandlerAndLoadIDs> {
      NIMBO_ASSIGN_OR_RETURN(auto inner, MakeTopNDocumentMatchHandler(sctx));
      // Overrides the loadIDs flag; with true, every hit reaches the handler with its ID set, as
      // the test below checks.
      inner.loadIDs = loadIDs;
      // A null hit marks the flush at the end of collecting; any other hit is counted and checked
      // for an ID before being passed on.
      inner.handler = [this, next = std::move(inner.handler)](DocumentMatch* hit) -> Status {
        if (hit == nullptr) {
          ++flushes;
          if (failFlush) return Fail(*failFlush);
        } else {
          ++hits;
          sawIDs = sawIDs && !hit->ID.empty();
        }
        return next(hit);
      };
      return inner;
    };
  }
};

TEST(TopNCollectorTest, CustomHandlerMayAskForIDsOfEveryHit) {
  FakeSearcher searcher(scores());
  FakeReader reader;
  RecordingHandler recorded;
  CallContext ctx;
  ctx.MakeDocumentMatchHandler = recorded.maker(true);
  auto collector = NewTopNCollector(5, 0, SortOrder::ByScoreDescending());
  ASSERT_TRUE(collector->Collect(ctx, searcher, reader));
  // All 60 hits pass through the handler, though only 5 are returned, followed by exactly one
  // flush.
  EXPECT_EQ(recorded.hits, static_cast<int>(kHits));
  EXPECT_EQ(recorded.flushes, 1);
  EXPECT_TRUE(recorded.sawIDs);
  EXPECT_EQ(collector->Results().size(), 5u);
}

TEST(TopNCollectorTest, CancellationReturnsAtOnceWithoutFlushing) {
  struct Case {
    const char* name;
    // Hit number (from 0) at which the stop is requested; none: before
    // the search starts.
    std::optional<size_t> stopAt;
    // Checked when 0, 1024, 2048, ... hits have been counted, as the next
    // one arrives.
    size_t nextCalls;
  };
  // The stop requested at hit 1500 is seen at the check made when 2048 hits have been counted, so
  // Next was called 2049 times.
  const Case cases[] = {{"before the search", std::nullopt, 0}, {"while collecting", 1500, 2049}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSearcher searcher(std::vector<double>(5000, 1.0));
    FakeReader reader;
    std::stop_source stop;
    if (!c.stopAt) stop.request_stop();
    searcher.OnHit([&](size_t n) {
      if (n == c.stopAt) stop.request_stop();
    });
    RecordingHandler recorded;
    CallContext ctx;
    ctx.Stop = stop.get_token();
    ctx.MakeDocumentMatchHandler = recorded.maker(false);
    auto collector = NewTopNCollector(10, 0, SortOrder::ByScoreDescending());
    auto status = collector->Collect(ctx, searcher, reader);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().message(), ErrSearchCancelled().message());
    EXPECT_EQ(searcher.nextCalls(), c.nextCalls);
    // The hit fetched by the call that saw the stop never reaches the handler, hence one fewer hit
    // than calls.
    EXPECT_EQ(recorded.hits, static_cast<int>(c.nextCalls == 0 ? 0 : c.nextCalls - 1));
    EXPECT_EQ(recorded.flushes, 0);
    EXPECT_TRUE(collector->Results().empty());
    EXPECT_EQ(collector->Took().count(), 0);
  }
}

TEST(TopNCollectorTest, ErrorsEndTheSearchWithoutResults) {
  struct Case {
    const char* name;
    std::function<void(FakeSearcher&, FakeReader&, RecordingHandler&)> arrange;
    std::vector<std::string> sort;
    std::string message;
    int flushes;
  };
  // Unlike cancellation, every failure below still flushes the handler once, and no results are
  // kept. Hit 3 scores 2.5, so under -_score it is among the 10 returned, and its external ID is
  // needed for that reason only.
  const Case cases[] = {
      {"searcher fails mid-way, after the flush",
       [](FakeSearcher& s, FakeReader&, RecordingHandler&) { s.FailAt(7, "postings unreadable"); },
       {"-_score"},
       "postings unreadable",
       1},
      {"searcher fails at once",
       [](FakeSearcher& s, FakeReader&, RecordingHandler&) { s.FailAt(0, "postings unreadable"); },
       {"-_score"},
       "postings unreadable",
       1},
      {"doc values",
       [](FakeSearcher&, FakeReader& r, RecordingHandler&) { r.FailDocValues(InternalID(3)); },
       {"cat"},
       "doc values unreadable",
       1},
      {"external ID of a hit while sorting by ID",
       [](FakeSearcher&, FakeReader& r, RecordingHandler&) { r.FailExternalID(InternalID(50)); },
       {"_id"},
       "no such document",
       1},
      {"external ID of a returned hit",
       [](FakeSearcher&, FakeReader& r, RecordingHandler&) { r.FailExternalID(InternalID(3)); },
       {"-_score"},
       "no such document",
       1},
      {"flush",
       [](FakeSearcher&, FakeReader&, RecordingHandler& h) { h.failFlush = "flush refused"; },
       {"-_score"},
       "flush refused",
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSearcher searcher(scores());
    FakeReader reader(docValues());
    RecordingHandler recorded;
    c.arrange(searcher, reader, recorded);
    CallContext ctx;
    ctx.MakeDocumentMatchHandler = recorded.maker(false);
    auto collector = NewTopNCollector(10, 0, ParseSortOrderStrings(c.sort));
    auto status = collector->Collect(ctx, searcher, reader);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().message(), c.message);
    EXPECT_EQ(recorded.flushes, c.flushes);
    EXPECT_TRUE(collector->Results().empty());
  }

  // One value and three values against a two-key sort both fail with the same message.
  for (const auto& after : {std::vector<std::string>{"a"}, std::vector<std::string>{"a", "1", "x"}}) {
    FakeSearcher searcher(scores());
    FakeReader reader;
    auto status = NewTopNCollectorAfter(10, ParseSortOrderStrings({"cat", "_score"}), after)
                      ->Collect(CallContext{}, searcher, reader);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().message(), "search after must have same size as sort order");
  }

  FakeSearcher searcher(scores());
  FakeReader reader;
  CallContext ctx;
  // A failing handler factory ends Collect before the searcher is advanced, so Next is never
  // called.
  ctx.MakeDocumentMatchHandler = [](SearchContext&) -> Result<HandlerAndLoadIDs> { return Fail("no handler today"); };
  auto status = NewTopNCollector(10, 0, SortOrder::ByScoreDescending())->Collect(ctx, searcher, reader);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().message(), "no handler today");
  EXPECT_EQ(searcher.nextCalls(), 0u);
}

class FakeFacets final : public FacetsBuilder {
 public:
  std::vector<std::string> RequiredFields() const override { return {"cat", "tag"}; }
  void StartDoc() override { ++started; }
  void UpdateVisitor(std::string_view field, std::string_view term) override {
    seen.push_back(std::string(field) + "=" + std::string(term));
  }
  void EndDoc() override { ++ended; }
  // The test only compares this pointer, so the builder's own address serves as a marker result.
  const FacetResults* Results() override { return reinterpret_cast<const FacetResults*>(this); }
  uint64_t Size() const override { return 1000; }

  int started = 0;
  int ended = 0;
  std::vector<std::string> seen;
};

TEST(TopNCollectorTest, FacetsSeeEveryHitsDocValues) {
  FakeSearcher searcher(scores());
  FakeReader reader(docValues());
  reader.FailDocValues(InternalID(20));
  FakeFacets facets;
  auto collector = NewTopNCollector(10, 0, ParseSortOrderStrings({"cat"}));
  const uint64_t sizeBefore = collector->Size();
  collector->SetFacetsBuilder(&facets);
  // Setting the builder adds its Size of 1000 plus 2 × (16 + 3), one share for each of the two
  // required fields.
  EXPECT_EQ(collector->Size(), sizeBefore + 1000 + 2 * (16 + 3));
  EXPECT_EQ(collector->FacetResults(), reinterpret_cast<const FacetResults*>(&facets));

  // Collect fails at hit 20, whose doc values cannot be read.
  ASSERT_FALSE(collector->Collect(CallContext{}, searcher, reader));
  // The sort's field is read once for the sort and the facets together.
  EXPECT_EQ(reader.docValueFields(), (std::vector<std::string>{"cat", "tag"}));
  // The failing hit is still closed with EndDoc.
  EXPECT_EQ(facets.started, 21);
  EXPECT_EQ(facets.ended, 21);
  // Hit 0's category is a, and cat is visited before other.
  EXPECT_EQ(facets.seen.front(), "cat=a");
  EXPECT_EQ(facets.seen.size(), 20u + 20u - 2u);  // every hit has "other", two of the first 20 have no "cat"
  // With no builder set, FacetResults is null.
  EXPECT_EQ(NewTopNCollector(1, 0, SortOrder())->FacetResults(), nullptr);
}

}  // namespace
}  // namespace nimbo::search
