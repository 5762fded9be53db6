/*
 * Checks the Porter stemmer three ways: PorterStemTerm on a hand-made table of words, the
 * stemmer_porter filter's handling of KeyWord tokens, and the Snowball project's Porter vocabulary
 * read through ReadSnowballData. The first and last call the stemmer directly on a copy of each
 * word; the middle goes through the component registry, so builtins are registered first.
 */
#include <gtest/gtest.h>

#include "../conformance_data.h"
#include "analysis/builtins/register_builtins.h"
#include "analysis/porter/porter_stemmer.h"
#include "analysis/token_filter.h"
#include "registry/cache.h"

namespace nimbo::analysis::testing {
namespace {

// PorterStemTerm rewrites its argument in place; taking the term by value lets callers pass a
// literal and compare the result.
std::string stem(std::string term) {
  porter::PorterStemTerm(term);
  return term;
}

TEST(PorterTest, Steps) {
  struct Case {
    std::string_view in, out;
  };
  // Capitals count as consonants: RUNNING has no vowel before -ING and stays, while Running has u,
  // so -ing goes and the doubled n is undoubled, giving Run.
  const Case cases[] = {
      {"caresses", "caress"}, {"ponies", "poni"},      {"ties", "ti"},          {"caress", "caress"},
      {"cats", "cat"},        {"feed", "feed"},        {"agreed", "agre"},      {"plastered", "plaster"},
      {"bled", "bled"},       {"motoring", "motor"},   {"sing", "sing"},        {"conflated", "conflat"},
      {"troubled", "troubl"}, {"sized", "size"},       {"hopping", "hop"},      {"tanned", "tan"},
      {"falling", "fall"},    {"hissing", "hiss"},     {"fizzed", "fizz"},      {"failing", "fail"},
      {"filing", "file"},     {"happy", "happi"},      {"sky", "sky"},          {"relational", "relat"},
      {"conditional", "condit"}, {"rational", "ration"}, {"valenci", "valenc"}, {"digitizer", "digit"},
      {"conformabli", "conform"}, {"radicalli", "radic"}, {"differentli", "differ"}, {"vileli", "vile"},
      {"analogousli", "analog"}, {"vietnamization", "vietnam"}, {"predication", "predic"},
      {"operator", "oper"},   {"feudalism", "feudal"}, {"decisiveness", "decis"}, {"hopefulness", "hope"},
      {"callousness", "callous"}, {"formaliti", "formal"}, {"sensitiviti", "sensit"}, {"sensibiliti", "sensibl"},
      {"triplicate", "triplic"}, {"formative", "form"}, {"formalize", "formal"}, {"electriciti", "electr"},
      {"electrical", "electr"}, {"hopeful", "hope"},   {"goodness", "good"},    {"revival", "reviv"},
      {"allowance", "allow"}, {"inference", "infer"},  {"airliner", "airlin"},  {"gyroscopic", "gyroscop"},
      {"adjustable", "adjust"}, {"defensible", "defens"}, {"irritant", "irrit"}, {"replacement", "replac"},
      {"adjustment", "adjust"}, {"dependent", "depend"}, {"adoption", "adopt"}, {"homologou", "homolog"},
      {"communism", "commun"}, {"activate", "activ"},  {"angulariti", "angular"}, {"homologous", "homolog"},
      {"effective", "effect"}, {"bowdlerize", "bowdler"}, {"probate", "probat"}, {"rate", "rate"},
      {"cease", "ceas"},      {"controll", "control"}, {"roll", "roll"},
      // Other letters are consonants too, and stay as they are.
      {"caf\u00E9s", "caf\u00E9"}, {"\u00FCbering", "\u00FCbere"},
      // Not lower-cased: capitals are consonants.
      {"RUNNING", "RUNNING"}, {"Running", "Run"},
      // One or two code points stay as they are.
      {"is", "is"},           {"a", "a"},              {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(stem(std::string(c.in)), c.out) << c.in;
}

TEST(PorterTest, FilterHonoursKeyWord) {
  builtins::RegisterBuiltinComponents();
  registry::Cache cache;
  auto filter = cache.Named<analysis::TokenFilter>("stemmer_porter");
  ASSERT_TRUE(filter.has_value());
  // The same term twice; only the copy flagged KeyWord must be left unstemmed.
  TokenStream stream{Token{.Term = "running"}, Token{.Term = "running", .KeyWord = true}};
  stream = (*filter)->Filter(std::move(stream));
  EXPECT_EQ(stream[0].Term, "run");
  EXPECT_EQ(stream[1].Term, "running");
}

// The Snowball project's data for the original Porter algorithm. That data
// also stems words of one or two letters (as -> a), which this filter leaves
// alone by design; those are skipped.
TEST(PorterTest, PublishedVocabulary) {
  const auto pairs = ReadSnowballData("porter");
  // Fewer pairs than this means the data files are not installed, not that the stemmer is wrong.
  ASSERT_GT(pairs.size(), 10000u) << "snowball-data is not installed";
  size_t mismatches = 0;
  size_t compared = 0;
  for (const auto& [word, expected] : pairs) {
    if (word.size() <= 2) continue;  // the data is ASCII
    ++compared;
    const std::string got = stem(word);
    // Counting goes on after the tenth mismatch, but only the first ten are reported to keep the
    // output short.
    if (got != expected && ++mismatches <= 10) ADD_FAILURE() << word << " -> " << got << ", expected " << expected;
  }
  EXPECT_EQ(mismatches, 0u) << "of " << compared << " words";
  // Fewer than 200 words may be skipped as too short, so the skip rule cannot hide a large part of
  // the data.
  EXPECT_GT(compared, pairs.size() - 200);
}

}  // namespace
}  // namespace nimbo::analysis::testing
