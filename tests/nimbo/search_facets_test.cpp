// Facets through the facade over a real index of a few segments: every
// count checked against counting the corpus directly.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "mapping/index_mapping_impl.h"
#include "nimbo/batch.h"
#include "nimbo/config.h"
#include "nimbo/index_impl.h"
#include "util/json_parse.h"
#include "util/json_writer.h"

namespace nimbo {
namespace {

// dynamic is false, so only these four fields are indexed. The facets in these tests use tag, n
// and when, the three fields with docvalues, while kind is only used in queries.
constexpr char kMapping[] =
    R"({"default_mapping":{"dynamic":false,"properties":{)"
    R"("tag":{"fields":[{"type":"text","analyzer":"keyword","index":true,"docvalues":true}]},)"
    R"("kind":{"fields":[{"type":"text","analyzer":"keyword","index":true}]},)"
    R"("n":{"fields":[{"type":"number","index":true,"docvalues":true}]},)"
    R"("when":{"fields":[{"type":"datetime","index":true,"docvalues":true}]}}}})";

struct Doc {
  std::string id;
  std::optional<std::string> tag;
  std::string kind;
  std::optional<int> n;
  // Fields left empty are left out of the indexed body, so they count toward a facet's missing
  // total.
  std::optional<int> day;  // of January 2020
};

// The fixed seed makes the corpus identical on every call, so the expected counts come from the
// same documents that were indexed. i % 3 == 0 makes 80 of the 240 documents "odd". n lies in
// -20..79 and day in 1..31. A tag is absent about one time in eight, n about one in six and day
// about one in five.
std::vector<Doc> corpus() {
  std::mt19937 random(20);
  const char* tags[] = {"alpha", "beta", "gamma", "delta", "epsilon"};
  std::vector<Doc> docs;
  for (int i = 0; i < 240; ++i) {
    Doc doc{.id = fmt::format("d{:03}", i), .tag = {}, .kind = i % 3 == 0 ? "odd" : "even", .n = {}, .day = {}};
    // Skewed so that the top terms differ in count.
    if (random() % 8 != 0) doc.tag = tags[std::min(random() % 6, random() % 6) % 5];
    if (random() % 6 != 0) doc.n = static_cast<int>(random() % 100) - 20;
    if (random() % 5 != 0) doc.day = static_cast<int>(random() % 31) + 1;
    docs.push_back(std::move(doc));
  }
  return docs;
}

class SearchFacetsTest : public ::testing::Test {
 protected:
  // Built once for the whole suite as an in-memory index, so its state is shared by every test.
  // index_ is released to a raw static pointer and freed in TearDownTestSuite. Batches of 70 split
  // the 240 documents as 70, 70, 70 and 30.
  static void SetUpTestSuite() {
    Config();
    auto mapping = mapping::ParseIndexMapping(kMapping, {});
    ASSERT_TRUE(mapping) << mapping.error().message();
    auto index = IndexImpl::Create("", *mapping, "tessel", "karst", {});
    ASSERT_TRUE(index) << index.error().message();
    index_ = std::move(*index).release();
    docs_ = new std::vector<Doc>(corpus());
    // Several batches, so the counts span segments.
    for (size_t start = 0; start < docs_->size(); start += 70) {
      auto batch = index_->NewBatch();
      for (size_t i = start; i < std::min(start + 70, docs_->size()); ++i) {
        const Doc& doc = (*docs_)[i];
        std::string body = fmt::format(R"({{"kind":"{}")", doc.kind);
        if (doc.tag) body += fmt::format(R"(,"tag":"{}")", *doc.tag);
        if (doc.n) body += fmt::format(R"(,"n":{})", *doc.n);
        // Each date is at noon UTC, so a range bound at midnight never coincides with a document.
        if (doc.day) body += fmt::format(R"(,"when":"2020-01-{:02}T12:00:00Z")", *doc.day);
        body += "}";
        auto json = ParseJson(body);
        ASSERT_TRUE(json);
        ASSERT_TRUE(batch->IndexDocument(doc.id, *json));
      }
      ASSERT_TRUE(index_->ApplyBatch(*batch));
    }
  }
  static void TearDownTestSuite() {
    (void)index_->Close();
    delete index_;
    delete docs_;
  }

  // The result's "facets" member, or the error text.
  static boost::json::value facets(const std::string& query, const std::string& facets,
                                   const std::string& extra = "") {
    auto json = ParseJson(fmt::format(R"({{"query":{},"size":3,"facets":{}{}}})", query, facets, extra));
    EXPECT_TRUE(json);
    auto request = SearchRequest::FromJson(*json);
    if (!request) return boost::json::value(request.error().message());
    if (auto valid = request->Validate(); !valid) return boost::json::value(valid.error().message());
    auto result = index_->Search(*request);
    if (!result) return boost::json::value(result.error().message());
    JsonWriter w;
    result->WriteJson(w);
    return boost::json::parse(w.str()).at("facets");
  }

  static IndexImpl* index_;
  static std::vector<Doc>* docs_;
};

IndexImpl* SearchFacetsTest::index_ = nullptr;
std::vector<Doc>* SearchFacetsTest::docs_ = nullptr;

struct Counted {
  std::map<std::string, uint64_t> counts;
  uint64_t missing = 0;
};

// The expected terms result: the `size` best by count, then by term.
boost::json::value expectedTerms(const Counted& counted, int size) {
  std::vector<std::pair<std::string, uint64_t>> entries(counted.counts.begin(), counted.counts.end());
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  uint64_t total = 0;
  for (const auto& [term, count] : entries) total += count;
  boost::json::object out{{"field", "tag"}, {"total", total}, {"missing", counted.missing}};
  boost::json::array terms;
  uint64_t kept = 0;
  for (size_t i = 0; i < entries.size() && i < static_cast<size_t>(size); ++i) {
    terms.push_back(boost::json::object{{"term", entries[i].first}, {"count", entries[i].second}});
    kept += entries[i].second;
  }
  out["other"] = total - kept;
  if (!terms.empty()) out["terms"] = std::move(terms);
  return out;
}

TEST_F(SearchFacetsTest, TermsFacetMatchesDirectCounting) {
  // An empty kind counts every document and runs match_all; "odd" counts only odd documents and
  // filters with a term query on kind.
  for (const char* kind : {"", "odd"}) {
    Counted counted;
    for (const auto& doc : *docs_) {
      if (*kind != 0 && doc.kind != kind) continue;
      if (doc.tag) {
        ++counted.counts[*doc.tag];
      } else {
        ++counted.missing;
      }
    }
    const std::string query =
        *kind != 0 ? fmt::format(R"({{"term":"{}","field":"kind"}})", kind) : R"({"match_all":{}})";
    // The same field as a second facet and as the sort key: each facet
    // counts every value once.
    const auto result = facets(query, R"({"top":{"field":"tag","size":3},"all":{"field":"tag","size":10}})",
                               R"(,"sort":["tag","_id"])");
    ASSERT_TRUE(result.is_object()) << boost::json::serialize(result);
    EXPECT_EQ(result.at("top"), expectedTerms(counted, 3)) << kind;
    EXPECT_EQ(result.at("all"), expectedTerms(counted, 10)) << kind;
  }
}

TEST_F(SearchFacetsTest, RangeFacetsMatchDirectCounting) {
  // The counts treat min as inclusive and max as exclusive: negative is n < 0, small is 0 <= n <
  // 10, and ten+ is n >= 10. A day before 8 falls before the first-week end at midnight on the
  // 8th.
  uint64_t negative = 0, small = 0, fromTen = 0, noN = 0;
  uint64_t firstWeek = 0, fromDay20 = 0, noDay = 0;
  for (const auto& doc : *docs_) {
    if (doc.n) {
      if (*doc.n < 0) ++negative;
      if (*doc.n >= 0 && *doc.n < 10) ++small;
      if (*doc.n >= 10) ++fromTen;
    } else {
      ++noN;
    }
    if (doc.day) {
      if (*doc.day < 8) ++firstWeek;
      if (*doc.day >= 20) ++fromDay20;
    } else {
      ++noDay;
    }
  }
  const auto result = facets(R"({"match_all":{}})",
                             R"({"numbers":{"field":"n","size":2,"numeric_ranges":[)"
                             R"({"name":"negative","max":0},{"name":"small","min":0,"max":10},{"name":"ten+","min":10}]},)"
                             R"("days":{"field":"when","size":5,"date_ranges":[)"
                             R"({"name":"first week","end":"2020-01-08T00:00:00Z"},)"
                             R"({"name":"late","start":"2020-01-20T00:00:00Z"},)"
                             R"({"name":"never","start":"2030-01-01T00:00:00Z"}]}})");
  ASSERT_TRUE(result.is_object()) << boost::json::serialize(result);

  std::vector<std::pair<std::string, uint64_t>> numbers = {{"negative", negative}, {"small", small}, {"ten+", fromTen}};
  // Size 2 keeps the two largest ranges, with equal counts kept in declaration order, and the
  // third range's count becomes other.
  std::stable_sort(numbers.begin(), numbers.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  const auto& n = result.at("numbers");
  EXPECT_EQ(n.at("total"), negative + small + fromTen);
  EXPECT_EQ(n.at("missing"), noN);
  EXPECT_EQ(n.at("other"), numbers[2].second);
  ASSERT_EQ(n.at("numeric_ranges").as_array().size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(n.at("numeric_ranges").at(i).at("name"), numbers[i].first.c_str());
    EXPECT_EQ(n.at("numeric_ranges").at(i).at("count"), numbers[i].second);
  }

  const auto& days = result.at("days");
  EXPECT_EQ(days.at("total"), firstWeek + fromDay20);
  EXPECT_EQ(days.at("missing"), noDay);
  // Size 5 keeps every date range, so other is 0, and "never" is left out because it counted
  // nothing.
  EXPECT_EQ(days.at("other"), 0);
  // Which date range comes first depends on the two counts, so this picks whichever slot first
  // week should occupy.
  const auto& first = firstWeek >= fromDay20 ? days.at("date_ranges").at(0) : days.at("date_ranges").at(1);
  EXPECT_EQ(first, boost::json::parse(fmt::format(R"({{"name":"first week","end":"2020-01-08T00:00:00Z","count":{}}})",
                                                  firstWeek)));
  EXPECT_EQ(days.at("date_ranges").as_array().size(), 2u);  // "never" counted nothing
}

TEST_F(SearchFacetsTest, FacetsWithoutHitsAndBadRanges) {
  const auto none = facets(R"({"match_none":{}})", R"({"t":{"field":"tag","size":3}})");
  // With no hits the facet reports zeros and has no terms member. An unparsable start is reported
  // with the same message as a range that gives neither start nor end.
  EXPECT_EQ(none, boost::json::parse(R"({"t":{"field":"tag","total":0,"missing":0,"other":0}})"));
  const auto bad = facets(R"({"match_all":{}})",
                          R"({"d":{"field":"when","size":1,"date_ranges":[{"name":"x","start":"not a date"}]}})");
  EXPECT_EQ(bad, boost::json::value("date range query must specify either start, end or both for range name 'x'"));
}

}  // namespace
}  // namespace nimbo
