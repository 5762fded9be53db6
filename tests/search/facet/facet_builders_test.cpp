// The facet builders fed hit by hit as the collector feeds them: which
// values count, into which entries, and what the result reports.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "analysis/datetime/layout.h"
#include "numeric/float_sortable.h"
#include "numeric/prefix_coded.h"
#include "search/facet/date_time_facet_builder.h"
#include "search/facet/facets_builder_impl.h"
#include "search/facet/numeric_facet_builder.h"
#include "search/facet/terms_facet_builder.h"

namespace nimbo::search {
namespace {

using Hit = std::vector<std::pair<std::string, std::string>>;

// Feeds facet builders hit by hit (StartDoc, one UpdateVisitor per field and term pair, then
// EndDoc) and checks the counts. Terms facets keep the top terms and count the rest as Other;
// numeric and date facets count values into named half-open ranges; the facets builder feeds every
// facet and reports each by name. number and date build the terms a value is indexed as, several
// shifts of one prefix-coded integer, and the range facets count each value once.
void feed(FacetBuilder& facet, const std::vector<Hit>& hits) {
  for (const auto& hit : hits) {
    facet.StartDoc();
    for (const auto& [field, term] : hit) facet.UpdateVisitor(field, term);
    facet.EndDoc();
  }
}

// The terms a numeric field's value is indexed as: full precision and two
// coarser shifts.
Hit number(const std::string& field, double value) {
  const int64_t sortable = numeric::Float64ToInt64(value);
  return {{field, numeric::MustNewPrefixCodedInt64(sortable, 0)},
          {field, numeric::MustNewPrefixCodedInt64(sortable, 8)},
          {field, numeric::MustNewPrefixCodedInt64(sortable, 16)}};
}

Instant at(const char* rfc3339) { return *analysis::datetime::ParseWithLayout(analysis::datetime::kRFC3339Nano, rfc3339); }

Hit date(const std::string& field, const char* rfc3339) {
  const int64_t nanos = at(rfc3339).UnixNano();
  // Dates are indexed as nanoseconds since the epoch, at shifts 0 and 16.
  return {{field, numeric::MustNewPrefixCodedInt64(nanos, 0)}, {field, numeric::MustNewPrefixCodedInt64(nanos, 16)}};
}

std::vector<std::pair<std::string, uint64_t>> terms(const FacetResult& result) {
  std::vector<std::pair<std::string, uint64_t>> out;
  for (const auto& t : result.Terms) out.emplace_back(t.Term, t.Count);
  return out;
}

std::vector<std::pair<std::string, uint64_t>> numericRanges(const FacetResult& result) {
  std::vector<std::pair<std::string, uint64_t>> out;
  for (const auto& r : result.NumericRanges) out.emplace_back(r.Name, r.Count);
  return out;
}

TEST(TermsFacetBuilderTest, CountsTopTermsTiesByTermAndTheRestAsOther) {
  TermsFacetBuilder facet("tag", 2);
  std::vector<Hit> hits;
  for (int i = 0; i < 5; ++i) hits.push_back(Hit{{"tag", "b"}, {"other", "x"}});
  for (int i = 0; i < 5; ++i) hits.push_back(Hit{{"tag", "a"}});
  for (int i = 0; i < 3; ++i) hits.push_back(Hit{{"tag", "c"}});
  hits.push_back(Hit{});                          // no value at all
  hits.push_back(Hit{{"other", "a"}});            // values of other fields only
  hits.push_back(Hit{{"tag", "a"}, {"tag", "c"}});  // two values in one hit
  feed(facet, hits);

  const FacetResult result = facet.Result();
  EXPECT_EQ(result.Field, "tag");
  // a counts 5 + 1 = 6, b 5, and c 3 + 1 = 4. With size 2, c is left out and its 4 become Other;
  // Total 15 is every tag value, and Missing 2 are the hits without a tag.
  EXPECT_EQ(terms(result), (std::vector<std::pair<std::string, uint64_t>>{{"a", 6}, {"b", 5}}));
  EXPECT_EQ(result.Total, 15u);
  EXPECT_EQ(result.Missing, 2u);
  EXPECT_EQ(result.Other, 4u);
}

TEST(TermsFacetBuilderTest, SizeZeroOrNegativeKeepsNoEntries) {
  for (int size : {0, -3}) {
    TermsFacetBuilder facet("tag", size);
    feed(facet, {Hit{{"tag", "a"}}, Hit{{"tag", "b"}}});
    const FacetResult result = facet.Result();
    EXPECT_TRUE(result.Terms.empty()) << size;
    // Every value goes to Other.
    EXPECT_EQ(result.Other, 2u) << size;
  }
}

TEST(TermsFacetBuilderTest, NumericFieldCountsEveryShift) {
  TermsFacetBuilder facet("n", 10);
  feed(facet, {number("n", 1), number("n", 2)});
  // Two values at three shifts each make six terms, and the terms facet counts all of them, unlike
  // the range facets.
  EXPECT_EQ(facet.Result().Total, 6u);
}

TEST(NumericFacetBuilderTest, RangesAreHalfOpenOverlappingAndOptionallyUnbounded) {
  NumericFacetBuilder facet("n", 10);
  facet.AddRange("low", std::nullopt, 10);
  facet.AddRange("mid", 10, 20);
  facet.AddRange("all", std::nullopt, std::nullopt);
  facet.AddRange("high", 20, std::nullopt);
  facet.AddRange("never", 1000, 2000);
  // Re-adding a name replaces its range.
  facet.AddRange("mid", 5, 10);
  facet.AddRange("mid", 10, 20);
  // low is below 10, mid runs from 10 up to 20, and high from 20 on; the empty hit is missing.
  std::vector<Hit> hits = {number("n", -3), number("n", 10), number("n", 19.5), number("n", 20), Hit{}};
  // A term that is not a number still makes the hit one with a value.
  hits.push_back(Hit{{"n", "text"}});
  feed(facet, hits);

  const FacetResult result = facet.Result();
  // 10 is mid's min (counted) and low's max (not counted).
  EXPECT_EQ(numericRanges(result),
            (std::vector<std::pair<std::string, uint64_t>>{{"all", 4}, {"mid", 2}, {"high", 1}, {"low", 1}}));
  // Total 8 sums the range counts 4 + 2 + 1 + 1, because each number counts once despite arriving
  // as three terms; the text hit adds to neither Total nor Missing.
  EXPECT_EQ(result.Total, 8u);
  EXPECT_EQ(result.Missing, 1u);
  EXPECT_EQ(result.Other, 0u);
  // Index 1 is mid: ranges order by count with ties by name, high before low, and never, which
  // counted nothing, is left out.
  EXPECT_EQ(result.NumericRanges[1].Min, 10);
  EXPECT_EQ(result.NumericRanges[1].Max, 20);
  EXPECT_FALSE(result.NumericRanges[0].Min);
}

TEST(DateTimeFacetBuilderTest, RangesByInstantWithOpenBoundsLeftOut) {
  DateTimeFacetBuilder facet("d", 10);
  facet.AddRange("old", std::nullopt, at("2020-01-01T00:00:00Z"));
  facet.AddRange("2020", at("2020-01-01T00:00:00Z"), at("2021-01-01T00:00:00+00:00"));
  // Bounds far outside what nanoseconds since the epoch can hold.
  facet.AddRange("ever", at("0001-01-01T00:00:00Z"), at("9999-01-01T00:00:00Z"));
  // The zoned start is the same instant as the third hit, 2020-06-01T00:00:00.25Z, and counts it,
  // because starts are inclusive.
  facet.AddRange("zoned", at("2020-06-01T02:00:00.25+02:00"), std::nullopt);
  feed(facet, {date("d", "2019-12-31T23:59:59.999999999Z"), date("d", "2020-01-01T00:00:00Z"),
               date("d", "2020-06-01T00:00:00.25Z"), date("d", "2021-01-01T00:00:00Z"), Hit{{"x", "y"}}});

  const FacetResult result = facet.Result();
  std::vector<std::tuple<std::string, std::optional<std::string>, std::optional<std::string>, uint64_t>> got;
  for (const auto& r : result.DateRanges) got.emplace_back(r.Name, r.Start, r.End, r.Count);
  using Row = decltype(got)::value_type;
  // The 2019 value falls in old and ever; 2020-01-01 in 2020 and ever; the June value in 2020,
  // ever and zoned; 2021-01-01 in ever and zoned, since 2020's end is excluded. Bounds print as
  // given, except the +00:00 end, which is written as Z.
  EXPECT_EQ(got, (std::vector<Row>{
                     {"ever", "0001-01-01T00:00:00Z", "9999-01-01T00:00:00Z", 4},
                     {"2020", "2020-01-01T00:00:00Z", "2021-01-01T00:00:00Z", 2},
                     {"zoned", "2020-06-01T02:00:00.25+02:00", std::nullopt, 2},
                     {"old", std::nullopt, "2020-01-01T00:00:00Z", 1},
                 }));
  // Total 9 sums the four counts, and the hit with only x is missing.
  EXPECT_EQ(result.Total, 9u);
  EXPECT_EQ(result.Missing, 1u);
}

TEST(FacetsBuilderTest, FeedsEveryFacetAndReportsThemByName) {
  auto facets = NewFacetsBuilder();
  facets->Add("tags", NewTermsFacetBuilder("tag", 1));
  facets->Add("tags again", NewTermsFacetBuilder("tag", 5));
  auto numeric = NewNumericFacetBuilder("n", 5);
  numeric->AddRange("small", std::nullopt, 3);
  facets->Add("numbers", std::move(numeric));
  // One field per facet in the order added, with duplicates kept.
  EXPECT_EQ(facets->RequiredFields(), (std::vector<std::string>{"tag", "tag", "n"}));
  const uint64_t emptySize = facets->Size();

  // The hits are a; b and a; and a number with no tag.
  for (const Hit& hit : std::vector<Hit>{Hit{{"tag", "a"}}, Hit{{"tag", "b"}, {"tag", "a"}}, number("n", 1)}) {
    facets->StartDoc();
    for (const auto& [field, term] : hit) facets->UpdateVisitor(field, term);
    facets->EndDoc();
  }
  EXPECT_GT(facets->Size(), emptySize);
  const FacetResults* results = facets->Results();
  ASSERT_NE(results, nullptr);
  EXPECT_EQ(results->Results().size(), 3u);
  EXPECT_EQ(terms(*results->Find("tags")), (std::vector<std::pair<std::string, uint64_t>>{{"a", 2}}));
  // With size 1 only a is kept; b's 1 is Other, and the number hit is missing.
  EXPECT_EQ(results->Find("tags")->Other, 1u);
  EXPECT_EQ(results->Find("tags")->Missing, 1u);
  EXPECT_EQ(terms(*results->Find("tags again")), (std::vector<std::pair<std::string, uint64_t>>{{"a", 2}, {"b", 1}}));
  EXPECT_EQ(numericRanges(*results->Find("numbers")), (std::vector<std::pair<std::string, uint64_t>>{{"small", 1}}));
  // 1 is below 3, and the two tag-only hits are missing.
  EXPECT_EQ(results->Find("numbers")->Missing, 2u);
  // A second call returns the same results object.
  EXPECT_EQ(facets->Results(), results);
}

}  // namespace
}  // namespace nimbo::search
