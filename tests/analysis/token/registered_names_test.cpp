// Every token filter and token map name the system registers, split into
// types (need a configuration) and instances (usable by name).
#include <gtest/gtest.h>

#include <algorithm>

#include "analysis/builtins/register_builtins.h"
#include "analysis/token_filter.h"
#include "analysis/token_map.h"
#include "registry/types_and_instances.h"

namespace nimbo::analysis::testing {
namespace {

// Takes its argument by value and sorts that copy, so the comparisons ignore registration order.
std::vector<std::string> sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// Builds prefix + code + suffix for each code; for example withPrefix("stemmer_", {"da"},
// "_snowball") gives stemmer_da_snowball.
std::vector<std::string> withPrefix(std::string_view prefix, std::initializer_list<std::string_view> codes,
                                    std::string_view suffix = "") {
  std::vector<std::string> names;
  for (std::string_view code : codes) names.push_back(std::string(prefix) + std::string(code) + std::string(suffix));
  return names;
}

// The 28 language codes for which both a stop_ filter instance and a stop_ token map are expected.
const std::initializer_list<std::string_view> kStopLanguages = {
    "ar", "bg", "ca", "ckb", "cs", "da", "de", "el", "en", "es", "eu", "fa", "fi", "fr",
    "ga", "gl", "hi", "hu", "hy", "id", "it", "nl", "no", "pt", "ro", "ru", "sv", "tr"};

TEST(RegisteredNamesTest, TokenFilters) {
  builtins::RegisterBuiltinComponents();
  // types are names that need a configuration before use; instances are names that resolve
  // directly.
  const registry::TypesAndInstances names = registry::TypesAndInstancesOf<analysis::TokenFilter>();
  EXPECT_EQ(sorted(names.types),
            (std::vector<std::string>{"dict_compound", "edge_ngram", "elision", "keyword_marker", "length", "ngram",
                                      "normalize_unicode", "shingle", "stop_tokens", "truncate_token"}));
  std::vector<std::string> instances = {
      "apostrophe", "camelCase", "cjk_bigram", "cjk_width", "reverse", "stemmer_porter", "to_lower", "unique",
      "normalize_ar", "normalize_ckb", "normalize_de", "normalize_fa", "normalize_hi", "normalize_in",
      "possessive_en", "elision_ca", "elision_fr", "elision_ga", "elision_it", "stemmer_ar", "stemmer_ckb",
      "stemmer_hi", "stemmer_de_light", "stemmer_es_light", "stemmer_fr_light", "stemmer_fr_min",
      "stemmer_it_light", "stemmer_pt_light"};
  for (const std::string& name : withPrefix("stemmer_", {"da", "de", "en", "es", "fi", "fr", "hu", "it", "nl", "no",
                                                        "ro", "ru", "sv", "tr"},
                                            "_snowball")) {
    instances.push_back(name);
  }
  for (const std::string& name : withPrefix("stop_", kStopLanguages)) instances.push_back(name);
  // 10 types, 28 listed instances, 14 snowball stemmers and 28 stop filters make 80. This pins the
  // total apart from the list comparisons.
  EXPECT_EQ(names.types.size() + instances.size(), 80u);
  EXPECT_EQ(sorted(names.instances), sorted(instances));
}

TEST(RegisteredNamesTest, TokenMaps) {
  builtins::RegisterBuiltinComponents();
  const registry::TypesAndInstances names = registry::TypesAndInstancesOf<analysis::TokenMap>();
  // There is only one type, so this comparison needs no sorting.
  EXPECT_EQ(names.types, std::vector<std::string>{"custom"});
  // Token maps repeat the stop codes and add articles_ maps for ca, fr, ga and it, the same codes
  // as the elision_ filter instances.
  std::vector<std::string> instances = withPrefix("stop_", kStopLanguages);
  for (const std::string& name : withPrefix("articles_", {"ca", "fr", "ga", "it"})) instances.push_back(name);
  EXPECT_EQ(sorted(names.instances), sorted(instances));
}

}  // namespace
}  // namespace nimbo::analysis::testing
