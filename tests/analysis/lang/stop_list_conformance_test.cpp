// Every built-in stop list against its published source, read at test time
// from the installed package: the same words, no more and no fewer, and the
// stop filter of that name drops every one of them.
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>

#include "analysis/builtins/register_builtins.h"
#include "analysis/token_filter.h"
#include "analysis/token_map.h"
#include "published_stop_lists.h"
#include "registry/cache.h"

namespace nimbo::analysis::testing {
namespace {

struct PublishedList {
  std::string_view name;   // the token map and stop filter
  std::string_view entry;  // its source in the jar
};

// Lets GoogleTest print a parameter by its name in failure messages rather than as raw bytes.
void PrintTo(const PublishedList& list, std::ostream* os) { *os << list.name; }

// Entries ending in _stop.txt are parsed in the Snowball form, the rest one word per line;
// word_lists_test expects these same 28 names with their sizes.
constexpr PublishedList kPublishedLists[] = {
    {"stop_ar", "org/apache/lucene/analysis/ar/stopwords.txt"},
    {"stop_bg", "org/apache/lucene/analysis/bg/stopwords.txt"},
    {"stop_ca", "org/apache/lucene/analysis/ca/stopwords.txt"},
    {"stop_ckb", "org/apache/lucene/analysis/ckb/stopwords.txt"},
    {"stop_cs", "org/apache/lucene/analysis/cz/stopwords.txt"},
    {"stop_da", "org/apache/lucene/analysis/snowball/danish_stop.txt"},
    {"stop_de", "org/apache/lucene/analysis/snowball/german_stop.txt"},
    {"stop_el", "org/apache/lucene/analysis/el/stopwords.txt"},
    {"stop_en", "org/apache/lucene/analysis/snowball/english_stop.txt"},
    {"stop_es", "org/apache/lucene/analysis/snowball/spanish_stop.txt"},
    {"stop_eu", "org/apache/lucene/analysis/eu/stopwords.txt"},
    {"stop_fa", "org/apache/lucene/analysis/fa/stopwords.txt"},
    {"stop_fi", "org/apache/lucene/analysis/snowball/finnish_stop.txt"},
    {"stop_fr", "org/apache/lucene/analysis/snowball/french_stop.txt"},
    {"stop_ga", "org/apache/lucene/analysis/ga/stopwords.txt"},
    {"stop_gl", "org/apache/lucene/analysis/gl/stopwords.txt"},
    {"stop_hi", "org/apache/lucene/analysis/hi/stopwords.txt"},
    {"stop_hu", "org/apache/lucene/analysis/snowball/hungarian_stop.txt"},
    {"stop_hy", "org/apache/lucene/analysis/hy/stopwords.txt"},
    {"stop_id", "org/apache/lucene/analysis/id/stopwords.txt"},
    {"stop_it", "org/apache/lucene/analysis/snowball/italian_stop.txt"},
    {"stop_nl", "org/apache/lucene/analysis/snowball/dutch_stop.txt"},
    {"stop_no", "org/apache/lucene/analysis/snowball/norwegian_stop.txt"},
    {"stop_pt", "org/apache/lucene/analysis/snowball/portuguese_stop.txt"},
    {"stop_ro", "org/apache/lucene/analysis/ro/stopwords.txt"},
    {"stop_ru", "org/apache/lucene/analysis/snowball/russian_stop.txt"},
    {"stop_sv", "org/apache/lucene/analysis/snowball/swedish_stop.txt"},
    {"stop_tr", "org/apache/lucene/analysis/tr/stopwords.txt"},
};

class StopListConformanceTest : public ::testing::TestWithParam<PublishedList> {
 protected:
  // Registration runs before each test, ahead of any lookup through cache_, which each test gets
  // fresh with its fixture.
  void SetUp() override { builtins::RegisterBuiltinComponents(); }
  registry::Cache cache_;
};

TEST_P(StopListConformanceTest, EqualsThePublishedList) {
  const PublishedList& list = GetParam();
  // Fails rather than skips when the jar is absent, naming the package to install.
  const auto published = ReadPublishedStopList(list.entry);
  ASSERT_TRUE(published.has_value()) << "cannot read " << list.entry << " from " << kPublishedStopListJar
                                     << " (Debian package liblucene8-java)";
  // An empty parse would let both comparisons below pass trivially, so it is an error.
  ASSERT_FALSE(published->empty()) << list.entry;
  auto map = cache_.Named<analysis::TokenMap>(list.name);
  ASSERT_TRUE(map.has_value()) << list.name;

  // Checked in both directions, so each absent and each extra word gets its own failure.
  std::set<std::string> ours;
  (*map)->ForEach([&](std::string_view word) { ours.emplace(word); });
  for (const std::string& word : *published) {
    EXPECT_TRUE(ours.contains(word)) << list.name << " lacks " << word;
  }
  for (const std::string& word : ours) {
    EXPECT_TRUE(published->contains(word)) << list.name << " has " << word << ", which is not published";
  }

  auto filter = cache_.Named<analysis::TokenFilter>(list.name);
  ASSERT_TRUE(filter.has_value()) << list.name;
  TokenStream stream;
  // Every published word goes in at position 1, followed by a marker term at position 2 that no
  // list holds; after filtering only the marker may remain, so one surviving stop word shows as a
  // size of 2 with that word at the front.
  for (const std::string& word : *published) stream.push_back(Token{.Term = word, .Position = 1});
  stream.push_back(Token{.Term = "nimbo", .Position = 2});
  stream = (*filter)->Filter(std::move(stream));
  ASSERT_EQ(stream.size(), 1u) << list.name << " lets " << stream.front().Term << " through";
  EXPECT_EQ(stream.front().Term, "nimbo");
}

// Names each instance after the list, e.g.
// Lists/StopListConformanceTest.EqualsThePublishedList/stop_en.
INSTANTIATE_TEST_SUITE_P(Lists, StopListConformanceTest, ::testing::ValuesIn(kPublishedLists),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ZipEntryTest, MissingArchiveOrEntryReadsAsNothing) {
  // An absent file reads as zero bytes and fails the size check; an absent entry runs the
  // directory loop out. Both give nothing, as does the second call when the jar itself is not
  // installed.
  EXPECT_FALSE(ReadZipEntry("/nonexistent.jar", "a.txt").has_value());
  EXPECT_FALSE(ReadZipEntry(kPublishedStopListJar, "org/apache/lucene/analysis/xx/stopwords.txt").has_value());
}

}  // namespace
}  // namespace nimbo::analysis::testing
