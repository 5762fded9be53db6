// The language analyzers end to end, from text to tokens.
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include "analysis/analyzer.h"
#include "analysis/builtins/register_builtins.h"
#include "analysis/lang/language_analyzers.h"
#include "analysis/token_map.h"
#include "registry/cache.h"

namespace nimbo::analysis::testing {
namespace {

struct Term {
  std::string term;
  int64_t position;
  bool operator==(const Term&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Term& t) { return os << t.term << "@" << t.position; }

class LanguageAnalyzersTest : public ::testing::Test {
 protected:
  void SetUp() override { builtins::RegisterBuiltinComponents(); }

  std::vector<Term> analyze(std::string_view analyzer, std::string_view text) {
    auto resolved = cache_.Named<analysis::Analyzer>(analyzer);
    EXPECT_TRUE(resolved.has_value()) << analyzer << ": " << resolved.error().message();
    if (!resolved) return {};
    std::vector<Term> terms;
    for (const Token& token : (*resolved)->Analyze(text)) terms.push_back({token.Term, token.Position});
    return terms;
  }

  registry::Cache cache_;
};

TEST_F(LanguageAnalyzersTest, EveryLanguageAnalyzerResolves) {
  for (const lang::AnalyzerRecipe& recipe : lang::LanguageAnalyzerRecipes()) {
    auto analyzer = cache_.Named<analysis::Analyzer>(recipe.name);
    ASSERT_TRUE(analyzer.has_value()) << recipe.name << ": " << analyzer.error().message();
    EXPECT_EQ((*analyzer)->TokenFilters().size(), recipe.tokenFilters.size()) << recipe.name;
    EXPECT_TRUE((*analyzer)->Analyze("").empty()) << recipe.name;
    (*analyzer)->Analyze("\xFF\xC3(caf\xC3\xA9 \xE2\x82 x\xF0\x9F");  // invalid UTF-8 must not crash
  }
  EXPECT_EQ(lang::LanguageAnalyzerRecipes().size(), 20u);
}

TEST_F(LanguageAnalyzersTest, Examples) {
  EXPECT_EQ(analyze("en", "The cats' toys were running"),
            (std::vector<Term>{{"cat", 2}, {"toi", 3}, {"run", 5}}));
  EXPECT_EQ(analyze("fr", "l'avion L'Avion"), (std::vector<Term>{{"avion", 1}, {"l'avion", 2}}));
  EXPECT_EQ(analyze("de", "H\u00E4user"), (std::vector<Term>{{"haus", 1}}));
  EXPECT_EQ(analyze("es", "luces casas"), (std::vector<Term>{{"luz", 1}, {"cas", 2}}));
  EXPECT_EQ(analyze("it", "ragazzi amiche gatti"),
            (std::vector<Term>{{"ragazz", 1}, {"amic", 2}, {"gatti", 3}}));
  EXPECT_EQ(analyze("cjk", "\u4E00\u4E8C\u4E09"), (std::vector<Term>{{"\u4E00\u4E8C", 1}, {"\u4E8C\u4E09", 2}}));
  EXPECT_EQ(analyze("da", "og hundene"), (std::vector<Term>{{"hund", 2}}));
  EXPECT_EQ(analyze("tr", "Ankara'dan"), (std::vector<Term>{{"ankar", 1}}));
  // Normalizers run before the stop lists, which are written in normalized form.
  EXPECT_EQ(analyze("fa", "\u06A9\u062A\u0627\u0628 \u062F\u0631 \u062E\u0627\u0646\u0647 \u0627\u0633\u062A"),
            (std::vector<Term>{{"\u0643\u062A\u0627\u0628", 1}, {"\u062E\u0627\u0646\u0647", 3}}));
  EXPECT_EQ(analyze("ar", "\u0627\u0644\u0643\u062A\u0627\u0628 \u0641\u064A \u0627\u0644\u0628\u064A\u062A"),
            (std::vector<Term>{{"\u0643\u062A\u0627\u0628", 1}, {"\u0628\u064A\u062A", 3}}));
  EXPECT_EQ(analyze("hi", "\u0932\u0921\u093C\u0915\u094B\u0902 \u0915\u0947 \u0932\u093F\u090F"),
            (std::vector<Term>{{"\u0932\u0921\u0915", 1}}));
  EXPECT_EQ(analyze("ckb", "\u0644\u06D5 \u067E\u06CC\u0627\u0648\u06D5\u06A9\u0627\u0646"),
            (std::vector<Term>{{"\u067E\u06CC\u0627\u0648", 2}}));
}

// The Persian and Hindi lists are published as their normalizers write the
// words, and the analyzers normalize before the stop filter: every listed
// word is removed whichever of its spellings the text uses.
TEST_F(LanguageAnalyzersTest, StopWordsAreRemovedInEverySpellingTheNormalizersJoin) {
  auto words = [&](std::string_view list) {
    std::vector<std::string> out;
    auto map = cache_.Named<analysis::TokenMap>(list);
    EXPECT_TRUE(map.has_value()) << list;
    if (map) (*map)->ForEach([&](std::string_view word) { out.emplace_back(word); });
    return out;
  };
  auto replaceAll = [](std::string text, std::string_view from, std::string_view to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
      text.replace(at, from.size(), to);
    }
    return text;
  };

  // Persian is written with keheh and farsi yeh; the list holds kaf and
  // Arabic yeh, which the normalizers turn them into.
  for (const std::string& word : words("stop_fa")) {
    const std::string persian = replaceAll(replaceAll(word, "\u0643", "\u06A9"), "\u064A", "\u06CC");
    EXPECT_EQ(analyze("fa", word), std::vector<Term>{}) << word;
    EXPECT_EQ(analyze("fa", persian), std::vector<Term>{}) << persian;
  }

  // The Hindi list holds both the usual and the normalized spelling of many
  // words (a usual one with a long vowel never reaches the stop filter
  // unchanged); precomposed and decomposed nukta letters meet too.
  for (const std::string& word : words("stop_hi")) EXPECT_EQ(analyze("hi", word), std::vector<Term>{}) << word;
  for (std::string_view word : {"\u0915\u093E\u095E\u0940", "\u0915\u093E\u092B\u093C\u0940",
                                "\u0935\u095A\u0948\u0930\u0939", "\u0935\u0917\u093C\u0948\u0930\u0939"}) {
    EXPECT_EQ(analyze("hi", word), std::vector<Term>{}) << word;
  }
}

TEST_F(LanguageAnalyzersTest, ComponentDefinedInTheIndexChangesTheAnalyzer) {
  ASSERT_TRUE(cache_.Define<analysis::TokenMap>("stop_en", boost::json::parse(R"({"type":"custom","tokens":["cats"]})")
                                                   .as_object()));
  EXPECT_EQ(analyze("en", "the cats"), (std::vector<Term>{{"the", 1}}));
}

}  // namespace
}  // namespace nimbo::analysis::testing
