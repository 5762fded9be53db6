// Every Snowball filter against the vocabulary and expected stems of the
// Snowball project's conformance data.
#include <gtest/gtest.h>

#include "../conformance_data.h"
#include "analysis/builtins/register_builtins.h"
#include "analysis/snowball/snowball_stemmer_filter.h"
#include "analysis/token_filter.h"
#include "registry/cache.h"

namespace nimbo::analysis::testing {
namespace {

// One instance per entry of SnowballLanguages, each naming its data set by algorithm and its
// filter by code.
class SnowballConformanceTest : public ::testing::TestWithParam<snowball::SnowballLanguage> {};

TEST_P(SnowballConformanceTest, MatchesPublishedStems) {
  builtins::RegisterBuiltinComponents();
  const snowball::SnowballLanguage& language = GetParam();
  const auto pairs = ReadSnowballData(std::string(language.algorithm));
  ASSERT_GT(pairs.size(), 10000u) << "snowball-data is not installed";
  registry::Cache cache;
  // A code of en, for example, selects the filter stemmer_en_snowball.
  auto filter = cache.Named<analysis::TokenFilter>("stemmer_" + std::string(language.code) + "_snowball");
  ASSERT_TRUE(filter.has_value());

  // In batches, as analysis hands whole fields to a filter.
  constexpr size_t kBatch = 4096;
  size_t mismatches = 0;
  // With 10000 pairs, say, the batches cover [0, 4096), [4096, 8192) and [8192, 10000); to is
  // capped at the pair count.
  for (size_t from = 0; from < pairs.size(); from += kBatch) {
    TokenStream batch;
    const size_t to = std::min(pairs.size(), from + kBatch);
    for (size_t i = from; i < to; ++i) batch.push_back(Token{.Term = pairs[i].first, .Position = 1});
    batch = (*filter)->Filter(std::move(batch));
    // The filter must keep one token per input in order, or the index arithmetic below would pair
    // words with the wrong stems.
    ASSERT_EQ(batch.size(), to - from);
    for (size_t i = from; i < to; ++i) {
      if (batch[i - from].Term == pairs[i].second) continue;
      // Only the first five mismatches are reported; the rest are counted.
      if (++mismatches <= 5) {
        ADD_FAILURE() << language.algorithm << ": " << pairs[i].first << " -> " << batch[i - from].Term
                      << ", expected " << pairs[i].second;
      }
    }
  }
  EXPECT_EQ(mismatches, 0u) << "of " << pairs.size() << " words";
  // Adds the word count to GoogleTest's XML report for this instance.
  RecordProperty("words", static_cast<int>(pairs.size()));
}

// Instances are named by language code.
INSTANTIATE_TEST_SUITE_P(Languages, SnowballConformanceTest, ::testing::ValuesIn(snowball::SnowballLanguages().begin(),
                                                                                 snowball::SnowballLanguages().end()),
                         [](const auto& info) { return std::string(info.param.code); });

TEST(SnowballFilterTest, InvalidUtf8PassesThroughAndEmptyStreamsStayEmpty) {
  builtins::RegisterBuiltinComponents();
  registry::Cache cache;
  auto filter = cache.Named<analysis::TokenFilter>("stemmer_en_snowball");
  ASSERT_TRUE(filter.has_value());
  // An invalid byte, a KeyWord token and an empty term in one stream, then an empty stream by
  // itself.
  TokenStream stream{Token{.Term = "running\xFF"}, Token{.Term = "running", .KeyWord = true}, Token{.Term = ""}};
  stream = (*filter)->Filter(std::move(stream));
  EXPECT_EQ(stream[0].Term, "running\xFF");
  EXPECT_EQ(stream[1].Term, "run");  // the KeyWord flag is not consulted
  EXPECT_EQ(stream[2].Term, "");
  EXPECT_TRUE((*filter)->Filter({}).empty());
}

}  // namespace
}  // namespace nimbo::analysis::testing
