#include "analysis/regexp/pattern.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/regexp/replacement.h"

namespace nimbo::analysis::regexp {
namespace {

// Matches as "start-end" strings, so empty matches show.
std::vector<std::string> matchRanges(std::string_view expr, std::string_view text) {
  auto pattern = Pattern::Compile(expr);
  EXPECT_TRUE(pattern.has_value());
  std::vector<std::string> out;
  pattern->ForEachMatch(text, [&](std::string_view m) {
    size_t start = m.data() - text.data();
    out.push_back(std::to_string(start) + "-" + std::to_string(start + m.size()));
  });
  return out;
}

TEST(PatternTest, AllMatchesSkipEmptyMatchAfterPrevious) {
  struct Case {
    std::string_view expr, text;
    std::vector<std::string> want;
  } cases[] = {
      {"a*", "baa", {"0-0", "1-3"}},
      {"a*", "", {"0-0"}},
      {"a*", "b", {"0-0", "1-1"}},
      {"x*", "ab", {"0-0", "1-1", "2-2"}},
      // Leftmost-first: the first alternative wins even though the second is longer.
      {"a|ab", "ab", {"0-1"}},
      // Empty matches step over a whole multi-byte character.
      {"x*", "\xc3\xa9", {"0-0", "2-2"}},
      // An invalid byte is stepped over as one character and matches no class.
      {"[^a]", "a\xff" "b", {"2-3"}},
      {".", "\xff", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(matchRanges(c.expr, c.text), c.want) << c.expr << " on " << c.text;
}

TEST(PatternTest, WordBoundaryUsesTheWholeText) {
  // The search for the second match starts inside the text; \b must still
  // see the character before it.
  EXPECT_EQ(matchRanges(R"(\bb)", "ab b"), (std::vector<std::string>{"3-4"}));
  EXPECT_EQ(matchRanges("^a", "aa"), (std::vector<std::string>{"0-1"}));
}

TEST(PatternTest, CompileErrorCarriesCompilerMessage) {
  auto bad = Pattern::Compile("(a");
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().message().rfind("error parsing regexp: ", 0), 0u) << bad.error().message();
  EXPECT_FALSE(Pattern::Compile("a{2,1}").has_value());
}

TEST(ReplacementTest, TemplateReferences) {
  struct Case {
    std::string_view expr, tmpl, text, want;
  } cases[] = {
      {"(a)(b)", "[$2$1]", "xaby", "x[ba]y"},
      {"(a)(b)", "[${2}${1}]", "xaby", "x[ba]y"},
      {"(?P<first>a)(b)", "<${first}|$first>", "ab", "<a|a>"},
      {"(a)", "$$1", "a", "$1"},
      // "$1x" names a group "1x", which does not exist.
      {"(a)", "$1x|${1}x", "a", "|ax"},
      {"(a)", "$9", "a", ""},
      {"(a)", "${1", "a", "${1"},
      {"(a)", "cost $", "a", "cost $"},
      {"(a)", "back\\slash", "a", "back\\slash"},
      {"a*", "-", "baa", "-b-"},
      {"(a)|(b)", "[$2]", "ab", "[][b]"},
      // Group numbers above nine.
      {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)", "$11$10$1", "abcdefghijk", "kja"},
  };
  for (const auto& c : cases) {
    auto pattern = Pattern::Compile(c.expr);
    ASSERT_TRUE(pattern.has_value()) << c.expr;
    Replacement replacement(*pattern, c.tmpl);
    EXPECT_EQ(replacement.ReplaceAll(c.text), c.want) << c.expr << " / " << c.tmpl;
  }
}

}  // namespace
}  // namespace nimbo::analysis::regexp
