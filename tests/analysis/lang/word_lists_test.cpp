// The built-in word lists: every one resolves as a token map with its
// published size, and each stop list serves its stop filter.
#include <gtest/gtest.h>

#include "analysis/builtins/register_builtins.h"
#include "analysis/lang/word_lists.h"
#include "analysis/token_filter.h"
#include "analysis/token_map.h"
#include "registry/cache.h"

namespace nimbo::analysis::testing {
namespace {

TEST(WordListsTest, SizesAndFilters) {
  builtins::RegisterBuiltinComponents();
  // Expected word counts of all 32 built-in lists: 28 stop lists and 4 article lists.
  const std::pair<std::string_view, size_t> expected[] = {
      {"stop_ar", 119}, {"stop_bg", 190}, {"stop_ca", 218}, {"stop_ckb", 62}, {"stop_cs", 171},
      {"stop_da", 94},  {"stop_de", 231}, {"stop_el", 75},  {"stop_en", 174}, {"stop_es", 308},
      {"stop_eu", 98},  {"stop_fa", 308}, {"stop_fi", 229}, {"stop_fr", 164}, {"stop_ga", 109},
      {"stop_gl", 160}, {"stop_hi", 225}, {"stop_hu", 198}, {"stop_hy", 45},  {"stop_id", 355},
      {"stop_it", 279}, {"stop_nl", 101}, {"stop_no", 172}, {"stop_pt", 203}, {"stop_ro", 230},
      {"stop_ru", 159}, {"stop_sv", 114}, {"stop_tr", 209},
      {"articles_ca", 6}, {"articles_fr", 13}, {"articles_ga", 3}, {"articles_it", 21},
  };
  registry::Cache cache;
  for (const auto& [name, size] : expected) {
    auto map = cache.Named<analysis::TokenMap>(name);
    ASSERT_TRUE(map.has_value()) << name;
    EXPECT_EQ((*map)->size(), size) << name;
    if (name.starts_with("stop_")) {
      EXPECT_TRUE(cache.Named<analysis::TokenFilter>(name).has_value()) << name;
    } else {
      // An article list serves the elision filter of the same language: substr(9) drops the 9
      // characters of articles_, so articles_fr checks elision_fr.
      EXPECT_TRUE(cache.Named<analysis::TokenFilter>("elision_" + std::string(name.substr(9))).has_value()) << name;
    }
  }
  // Catches a built-in list added without an entry in the table above.
  EXPECT_EQ(lang::BuiltinWordLists().size(), std::size(expected));
}

TEST(WordListsTest, ListsAreLowerCase) {
  builtins::RegisterBuiltinComponents();
  registry::Cache cache;
  auto lower = cache.Named<analysis::TokenFilter>("to_lower");
  ASSERT_TRUE(lower.has_value());
  // Lower-casing the words (the comments cut off) changes nothing.
  for (const lang::WordList& list : lang::BuiltinWordLists()) {
    std::string_view text = list.text;
    while (!text.empty()) {
      // npos from find is capped at the text's length, so a last line without a newline is still
      // read and the loop ends once text is empty.
      const size_t newline = std::min(text.find('\n'), text.size());
      // Everything from the first '#' or '|' is a comment; the min with newline keeps such a
      // character on a later line from cutting this one.
      const std::string words(text.substr(0, std::min(text.find_first_of("#|"), newline)));
      text.remove_prefix(std::min(newline + 1, text.size()));
      TokenStream stream{Token{.Term = words}};
      // The whole line, spaces included, goes through as one token and must come back unchanged.
      EXPECT_EQ((*lower)->Filter(std::move(stream))[0].Term, words) << list.name;
    }
  }
}

}  // namespace
}  // namespace nimbo::analysis::testing
