// Filters that shorten terms must not allocate per token: filtering a
// stream of many tokens allocates no more than filtering a stream of one.
#include <gtest/gtest.h>

#include "analysis/builtins/register_builtins.h"
#include "analysis/token_filter.h"
#include "counting_new.h"
#include "registry/cache.h"

namespace nimbo::analysis::testing {
namespace {

// Allocations made while filtering `count` copies of `term`.
size_t allocationsFor(const TokenFilter& filter, std::string_view term, size_t count) {
  TokenStream stream;
  stream.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    stream.push_back(Token{.Start = 0, .End = 0, .Term = std::string(term), .Position = static_cast<int64_t>(i + 1)});
  }
  const size_t before = nimbo::testing::AllocationsOnThisThread();
  const TokenStream out = filter.Filter(std::move(stream));
  return nimbo::testing::AllocationsOnThisThread() - before;
}

TEST(ShorteningFiltersTest, NoAllocationPerToken) {
  builtins::RegisterBuiltinComponents();
  registry::Cache cache;
  struct Case {
    std::string_view filter, term;  // terms longer than the inline string storage
  };
  const Case cases[] = {
      {"to_lower", "INTERNATIONALIZATION\u212A"},
      {"apostrophe", "aujourd'hui-et-demain-encore"},
      {"possessive_en", "administrations-department's"},
      {"elision_fr", "l'internationalisation"},
      {"stop_en", "internationalization"},
      {"stemmer_porter", "internationalizations"},
      {"stemmer_en_snowball", "internationalizations"},
      {"stemmer_de_snowball", "verantwortlichkeiten"},
      {"stemmer_de_light", "verantwortlichkeiten"},
      {"normalize_de", "verantwortlichkeitenaeoe"},
      {"stemmer_es_light", "internacionalizaciones"},
      {"stemmer_fr_light", "internationalisations"},
      {"stemmer_fr_min", "internationalisations"},
      {"stemmer_it_light", "internazionalizzazioni"},
      {"stemmer_pt_light", "internacionalizações"},
      {"normalize_ar", "\u0627\u0644\u0643\u062A\u0627\u0628\u064E\u0627\u062A\u0640"},
      {"stemmer_ar", "\u0648\u0627\u0644\u0645\u0639\u0644\u0645\u064A\u0646\u0647\u0627"},
      {"stemmer_hi", "\u0932\u0921\u093C\u0915\u093F\u092F\u094B\u0902"},
      {"normalize_hi", "\u0915\u093C\u0958\u0901\u0906\u0908"},
      {"unique", "internationalization"},
  };
  for (const Case& c : cases) {
    auto filter = cache.Named<analysis::TokenFilter>(c.filter);
    ASSERT_TRUE(filter.has_value()) << c.filter;
    allocationsFor(**filter, c.term, 1);  // warm-up: one-time tables
    const size_t one = allocationsFor(**filter, c.term, 1);
    const size_t many = allocationsFor(**filter, c.term, 200);
    // "unique" keeps a set sized to the stream; a constant number of
    // allocations per call is allowed, not one per token.
    EXPECT_LE(many, one + 2) << c.filter;
  }
  // The counter sees per-token allocations where they do happen: n-grams
  // make new terms.
  auto grams = cache.Define<analysis::TokenFilter>("g", boost::json::object{{"type", "ngram"}, {"min", 16}, {"max", 16}});
  ASSERT_TRUE(grams.has_value());
  EXPECT_GT(allocationsFor(**grams, "internationalization", 200), 200u);

  auto truncate = cache.Define<analysis::TokenFilter>("t", boost::json::object{{"type", "truncate_token"}, {"length", 3}});
  ASSERT_TRUE(truncate.has_value());
  EXPECT_EQ(allocationsFor(**truncate, "internationalization", 200), allocationsFor(**truncate, "internationalization", 1));
}

}  // namespace
}  // namespace nimbo::analysis::testing
