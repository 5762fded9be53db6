// Picking and writing a hit's best fragments of a stored field, and
// building highlighters and their parts from the registry.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/field_list_document.h"
#include "document/numeric_field.h"
#include "document/text_field.h"
#include "registry/cache.h"
#include "registry/components.h"
#include "search/highlight/highlighter.h"
#include "search/highlight/register_highlight_components.h"

namespace nimbo::search {
namespace {

std::string repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

struct Value {
  std::vector<uint64_t> array;
  std::string text;
};

// Adds a numeric "body" field before the text ones, so the highlighter must pass over a non-text
// field of the same name; with no values the document holds only that numeric field.
std::unique_ptr<document::FieldListDocument> documentOf(const std::vector<Value>& bodies) {
  auto doc = std::make_unique<document::FieldListDocument>("d");
  doc->AddField(std::make_unique<document::NumericField>("body", std::vector<uint64_t>{}, 7.0,
                                                         analysed::FieldIndexingOptions()));
  for (const auto& v : bodies) {
    doc->AddField(std::make_unique<document::TextField>("body", v.array, v.text, analysed::FieldIndexingOptions(),
                                                        nullptr));
  }
  return doc;
}

struct Occurrence {
  const char* term;
  uint64_t start, end;
  std::vector<uint64_t> array = {};
};

// All occurrences go under field "body", with positions 1, 2, 3 and so on in the order given.
DocumentMatch hitWith(const std::vector<Occurrence>& occurrences) {
  DocumentMatch hit;
  uint64_t pos = 0;
  for (const auto& o : occurrences) {
    hit.Locations["body"].AddLocation(o.term, {.Pos = ++pos, .Start = o.start, .End = o.end, .ArrayPositions = o.array});
  }
  return hit;
}

class HighlighterTest : public ::testing::Test {
 protected:
  // Registers the highlight components once for the suite; the "html" and "ansi" highlighters and
  // the "simple" parts that later tests look up or collide with come from here.
  static void SetUpTestSuite() { RegisterHighlightComponents(); }

  // Looks the name up in the suite's shared cache; on failure it records the error as a test
  // failure and returns null, so the caller's ASSERT_NE stops the test.
  static std::shared_ptr<const Highlighter> named(std::string_view name) {
    auto highlighter = cache_.Named<Highlighter>(name);
    EXPECT_TRUE(highlighter) << highlighter.error().message();
    return highlighter ? *highlighter : nullptr;
  }

  static registry::Cache cache_;
};

registry::Cache HighlighterTest::cache_;

TEST_F(HighlighterTest, BestFragments) {
  const std::string startText = "fox jumps" + repeat(" lorem", 60);
  // Second "quick" at 706, "brown" at 712, the text ends at 721.
  const std::string farApart = "quick " + repeat("filler ", 100) + "quick brown end";
  const std::vector<Occurrence> farOccurrences{{"quick", 0, 5}, {"quick", 706, 711}, {"brown", 712, 717}};
  // The best window runs from byte 519 to 719, 200 bytes around the second quick and brown; it
  // starts and ends inside the text, so "…" goes on both sides.
  const std::string best = "…" + farApart.substr(519, 706 - 519) + "<mark>quick</mark> <mark>brown</mark> e…";
  // A match at byte 0 gives the window 0 to 200, so only a trailing "…"; two distinct terms
  // outrank the opening window's single quick; asking for three gives two, since a third window
  // would overlap one already chosen; with fox in element 0 and red in element 1 the expected
  // output is element 0, and adding fox to element 1 gives that value two distinct terms, so it
  // wins.
  struct Case {
    const char* name;
    std::vector<Value> values;
    std::vector<Occurrence> occurrences;
    size_t num;
    std::vector<std::string> expected;
  } cases[] = {
      {"a match at the very start has no leading separator",
       {{{}, startText}},
       {{"fox", 0, 3}},
       1,
       {"<mark>fox</mark>" + startText.substr(3, 197) + "…"}},
      {"the fragment with more distinct terms wins", {{{}, farApart}}, farOccurrences, 1, {best}},
      {"further fragments follow, best first, none overlapping",
       {{{}, farApart}},
       farOccurrences,
       3,
       {best, "<mark>quick</mark>" + farApart.substr(5, 195) + "…"}},
      {"marks only from the fragment's own array element",
       {{{0}, "red fox"}, {{1}, "red fox"}},
       {{"fox", 4, 7, {0}}, {"red", 0, 3, {1}}},
       1,
       {"red <mark>fox</mark>"}},
      {"scores only from the fragment's own array element",
       {{{0}, "red fox"}, {{1}, "red fox"}},
       {{"fox", 4, 7, {0}}, {"red", 0, 3, {1}}, {"fox", 4, 7, {1}}},
       1,
       {"<mark>red</mark> <mark>fox</mark>"}},
      {"a stored field without matches gives its opening", {{{}, repeat("a", 300)}}, {}, 1, {repeat("a", 200) + "…"}},
      {"a short text is whole, without separators", {{{}, "a < b & c"}}, {{"b", 4, 5}}, 1, {"a &lt; <mark>b</mark> &amp; c"}},
      {"no stored text, no fragments", {}, {{"fox", 0, 3}}, 1, {}},
  };
  const auto html = named("html");
  ASSERT_NE(html, nullptr);
  for (const auto& c : cases) {
    DocumentMatch hit = hitWith(c.occurrences);
    const auto doc = documentOf(c.values);
    // Besides returning the fragments, the call stores them in hit.Fragments under the field name,
    // and adds no entry when there are none, as the next lines check.
    const auto fragments = html->BestFragmentsInField(hit, *doc, "body", c.num);
    EXPECT_EQ(std::vector<std::string>(fragments.begin(), fragments.end()), c.expected) << c.name;
    if (c.expected.empty()) {
      EXPECT_FALSE(hit.Fragments.contains("body")) << c.name;
    } else {
      EXPECT_EQ(hit.Fragments.at("body"), c.expected) << c.name;
    }
    // BestFragmentInField gives the first of the best fragments, or an empty string when there is
    // none.
    EXPECT_EQ(html->BestFragmentInField(hit, *doc, "body"), c.expected.empty() ? "" : c.expected.front()) << c.name;
  }
}

TEST_F(HighlighterTest, AnsiMarksWithColourAndLeavesTheTextAlone) {
  const auto ansi = named("ansi");
  ASSERT_NE(ansi, nullptr);
  DocumentMatch hit = hitWith({{"b", 4, 5}});
  // Unlike the html highlighter, this one leaves '<' and '&' as they are.
  EXPECT_EQ(ansi->BestFragmentInField(hit, *documentOf({{{}, "a < b & c"}}), "body"), "a < \x1b[43mb\x1b[0m & c");
}

TEST_F(HighlighterTest, ConfiguredParts) {
  // A fresh cache, so the parts defined here by name and referenced from the highlighter's config
  // stay out of the suite's shared cache.
  registry::Cache cache;
  ASSERT_TRUE(cache.Define<Fragmenter>("small", boost::json::object{{"type", "simple"}, {"size", 20}}));
  ASSERT_TRUE(cache.Define<FragmentFormatter>(
      "brackets", boost::json::object{{"type", "html"}, {"before", "["}, {"after", "]"}}));
  auto highlighter = cache.Define<Highlighter>(
      "mine", boost::json::object{
                  {"type", "simple"}, {"fragmenter", "small"}, {"formatter", "brackets"}, {"separator", "..."}});
  ASSERT_TRUE(highlighter) << highlighter.error().message();
  DocumentMatch hit = hitWith({{"fox", 30, 33}});
  const std::string text = repeat("abcd ", 6) + "fox" + repeat(" efgh", 6);
  // 20 characters from the fox, shifted back by half the smaller slack.
  EXPECT_EQ((*highlighter)->BestFragmentInField(hit, *documentOf({{{}, text}}), "body"), "...cd abcd [fox] efgh efg...");
}

TEST_F(HighlighterTest, BuildErrors) {
  struct Case {
    boost::json::object config;
    const char* message;
  } cases[] = {
      {{{"type", "simple"}, {"formatter", "html"}}, "error building highlighter: must specify fragmenter"},
      {{{"type", "simple"}, {"fragmenter", "simple"}}, "error building highlighter: must specify formatter"},
      {{{"type", "simple"}, {"fragmenter", "nope"}, {"formatter", "html"}},
       "error building highlighter: error building fragmenter: no fragmenter with name or type 'nope' registered"},
      {{{"type", "simple"}, {"fragmenter", "simple"}, {"formatter", "nope"}},
       "error building highlighter: error building fragment formatter: no fragment formatter with name or type 'nope' "
       "registered"},
  };
  for (const auto& c : cases) {
    registry::Cache cache;
    // Each case builds in its own cache; a part's error is nested inside the highlighter's own
    // prefix.
    auto built = cache.Define<Highlighter>("h", c.config);
    ASSERT_FALSE(built) << c.message;
    EXPECT_EQ(built.error().message(), c.message);
  }
  // The registered "simple" highlighter needs a configuration.
  EXPECT_FALSE(registry::Cache().Named<Highlighter>("simple"));
}

// SetUpTestSuite already registered "html", "simple" and "ansi", so registering again aborts;
// EXPECT_DEATH runs each call in a child process, and the factories given are never called.
TEST_F(HighlighterTest, RegisteringANameTwiceIsFatal) {
  const auto none = [](const boost::json::object&, registry::Cache&) -> Result<std::shared_ptr<const Highlighter>> {
    return Fail("unused");
  };
  EXPECT_DEATH(registry::Register<Highlighter>("html", none), "attempted to register duplicate highlighter named 'html'");
  EXPECT_DEATH(registry::Register<Fragmenter>("simple", [](const boost::json::object&, registry::Cache&)
                                                  -> Result<std::shared_ptr<const Fragmenter>> { return Fail("x"); }),
               "attempted to register duplicate fragmenter named 'simple'");
  EXPECT_DEATH(registry::Register<FragmentFormatter>(
                   "ansi", [](const boost::json::object&, registry::Cache&)
                               -> Result<std::shared_ptr<const FragmentFormatter>> { return Fail("x"); }),
               "attempted to register duplicate fragment formatter named 'ansi'");
}

}  // namespace
}  // namespace nimbo::search
