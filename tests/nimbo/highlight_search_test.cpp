// Highlighting through the facade over a small real index: the stored
// text comes back in fragments with the matched terms marked, escaped for
// HTML so that a stored value can carry no markup of its own.

#include <fmt/core.h>
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <string>

#include "search_fixture.h"

namespace nimbo {
namespace {

// body, title and tags are stored with term vectors. hidden has term vectors but is not stored, so
// it can match a query but has no text to highlight. With dynamic false, unmapped fields are not
// indexed.
constexpr char kMapping[] =
    R"({"default_mapping":{"dynamic":false,"properties":{)"
    R"("body":{"fields":[{"type":"text","analyzer":"standard","index":true,"store":true,"include_term_vectors":true}]},)"
    R"("title":{"fields":[{"type":"text","analyzer":"standard","index":true,"store":true,"include_term_vectors":true}]},)"
    R"("tags":{"fields":[{"type":"text","analyzer":"standard","index":true,"store":true,"include_term_vectors":true}]},)"
    R"("hidden":{"fields":[{"type":"text","analyzer":"standard","index":true,"include_term_vectors":true}]}}}})";

// The stored text holds markup, both quote kinds and an ampersand. kHostileHtml is the single
// fragment expected for it: every such character is escaped, and only the matched term is wrapped
// in mark tags.
constexpr char kHostile[] = R"(Use <script>alert("x & y")</script> with 'care': the <b>fox</b> runs)";
constexpr char kHostileHtml[] =
    "Use &lt;script&gt;alert(&#34;x &amp; y&#34;)&lt;/script&gt; with &#39;care&#39;: the &lt;b&gt;<mark>fox</mark>"
    "&lt;/b&gt; runs";

// Builds one index shared by every test in the suite. Document "a" holds the hostile body, a title
// and the unstored hidden field. Document "b" holds an array of two tags.
class HighlightSearchTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto index = NewMemoryIndex(kMapping);
    ASSERT_TRUE(index) << index.error().message();
    // release moves ownership into the raw static pointer, which TearDownTestSuite closes and
    // deletes.
    index_ = std::move(*index).release();
    boost::json::object hostile{{"body", kHostile}, {"title", "A red fox"}, {"hidden", "fox"}};
    ASSERT_TRUE(index_->IndexDocument("a", hostile));
    boost::json::object tagged{{"tags", boost::json::array{"black cat", "brown fox"}}};
    ASSERT_TRUE(index_->IndexDocument("b", tagged));
  }
  static void TearDownTestSuite() {
    (void)index_->Close();
    delete index_;
  }

  // The fragments of the only hit, or null when it has none.
  static boost::json::value fragments(const std::string& body) {
    const auto result = SearchAsJson(*index_, body);
    // Results that are not objects, such as an error text, are passed back unchanged, so a case
    // can compare against the error message directly.
    if (!result.is_object()) return result;
    const auto& hits = result.at("hits").as_array();
    EXPECT_EQ(hits.size(), 1u) << body;
    // Expecting exactly one hit also checks that the query matched only one of the two documents.
    if (hits.size() != 1) return nullptr;
    const auto* found = hits[0].as_object().if_contains("fragments");
    // A hit without "fragments" yields JSON null, which the case for the unstored field expects.
    return found == nullptr ? boost::json::value(nullptr) : *found;
  }

  static IndexImpl* index_;
};

IndexImpl* HighlightSearchTest::index_ = nullptr;

TEST_F(HighlightSearchTest, HtmlFragmentsAreEscapedWithOnlyTheMarksAsMarkup) {
  const auto got = fragments(R"({"query":{"term":"fox","field":"body"},"highlight":{"style":"html","fields":["body"]}})");
  // Builds the expected object by serializing kHostileHtml as a JSON string, so its characters are
  // escaped correctly inside the literal.
  EXPECT_EQ(got, boost::json::parse(fmt::format(R"({{"body":[{}]}})", boost::json::serialize(boost::json::string(kHostileHtml)))));
  // Whatever the stored text holds, nothing but the marks reads as markup.
  std::string text(got.at("body").at(0).as_string());
  for (std::string_view tag : {"<mark>", "</mark>"}) {
    // Removes every mark tag. Any angle bracket or quote left after that would be markup carried
    // over from the stored text.
    for (size_t at; (at = text.find(tag)) != std::string::npos;) text.erase(at, tag.size());
  }
  EXPECT_EQ(text.find_first_of("<>\"'"), std::string::npos) << text;
}

TEST_F(HighlightSearchTest, StylesAndFieldsToHighlight) {
  // Matches "fox" in either body or title, so document "a" can have fragments from both fields.
  const std::string either =
      R"({"disjuncts":[{"term":"fox","field":"body"},{"term":"fox","field":"title"}]})";
  struct Case {
    const char* name;
    std::string body;
    const char* expected;  // JSON of the hit's fragments, or the error text
  } cases[] = {
      {"the default style, every field with locations",
       fmt::format(R"({{"query":{},"highlight":{{}}}})", either),
       R"({"body":["$hostile"],"title":["A red <mark>fox</mark>"]})"},
      {"only the listed fields", fmt::format(R"({{"query":{},"highlight":{{"fields":["title"]}}}})", either),
       R"({"title":["A red <mark>fox</mark>"]})"},
      {"ansi", fmt::format(R"({{"query":{},"highlight":{{"style":"ansi","fields":["title"]}}}})", either),
       "{\"title\":[\"A red \\u001b[43mfox\\u001b[0m\"]}"},
      {"a field that is not stored gives nothing",
       R"({"query":{"term":"fox","field":"hidden"},"highlight":{"fields":["hidden"]}})", "null"},
      {"only the array element that matched",
       R"({"query":{"term":"fox","field":"tags"},"highlight":{"fields":["tags"]}})",
       R"({"tags":["brown <mark>fox</mark>"]})"},
      {"a style that names no highlighter", R"({"query":{"term":"fox","field":"title"},"highlight":{"style":"nope"}})",
       R"("no highlighter with name or type 'nope' registered")"},
  };
  // "$hostile" is replaced by kHostileHtml serialized as JSON with its outer quotes cut off
  // (substr from 1, size minus 2), so it fits inside the quoted string of the expected text. The 8
  // is the length of "$hostile".
  for (const auto& c : cases) {
    std::string expected = c.expected;
    if (auto at = expected.find("$hostile"); at != std::string::npos) {
      const std::string quoted = boost::json::serialize(boost::json::string(kHostileHtml));
      expected.replace(at, 8, quoted.substr(1, quoted.size() - 2));
    }
    // JSON values are compared rather than text, so key order and spacing in the expected strings
    // do not matter.
    EXPECT_EQ(fragments(c.body), boost::json::parse(expected)) << c.name;
  }
}

TEST_F(HighlightSearchTest, StoredFieldsAndFragmentsTogether) {
  // Asks for the stored title and its highlight in the same request; both must appear on the same
  // hit.
  const auto result = SearchAsJson(
      *index_, R"({"query":{"term":"fox","field":"title"},"fields":["title"],"highlight":{"fields":["title"]}})");
  ASSERT_TRUE(result.is_object()) << result;
  const auto& hit = result.at("hits").at(0);
  EXPECT_EQ(hit.at("fields"), boost::json::parse(R"({"title":"A red fox"})"));
  EXPECT_EQ(hit.at("fragments"), boost::json::parse(R"({"title":["A red <mark>fox</mark>"]})"));
}

}  // namespace
}  // namespace nimbo
