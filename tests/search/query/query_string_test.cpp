// The query-string syntax: the query each construct reads as (compared in
// its written-back JSON), the error of each malformed text, long and deeply
// repeated inputs, and what query strings match over a small index.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "mapping/index_mapping.h"
#include "query_test_support.h"
#include "search/query/boolean_query.h"
#include "search/query/match_query.h"
#include "search/query/query_string_lexer.h"
#include "search/query/query_string_parser.h"
#include "search/query/query_string_query.h"
#include "test_index.h"

namespace nimbo::search {
namespace {

using testing::Written;

class QueryStringTest : public testing::QueryTest {};

// The written form of a query-string result with these clause lists (each
// a comma-separated list of written queries).
std::string Boolean(std::string_view must, std::string_view should, std::string_view mustNot) {
  return "{\"must\":{\"conjuncts\":[" + std::string(must) + "]},\"should\":{\"disjuncts\":[" + std::string(should) +
         "],\"min\":0},\"must_not\":{\"disjuncts\":[" + std::string(mustNot) + "],\"min\":0}}";
}

std::string Match(std::string_view text, std::string_view rest = "") {
  return "{\"match\":\"" + std::string(text) + "\"" + std::string(rest) + ",\"prefix_length\":0,\"fuzziness\":0}";
}

// The error message of parsing `text`, or "parsed".
std::string Outcome(std::string_view text) {
  auto query = ParseQueryString(text);
  return query ? "parsed" : query.error().message();
}

TEST_F(QueryStringTest, EachConstructReadsAsItsQuery) {
  const std::string number42 = R"({"disjuncts":[)" + Match("42") + R"(,{"min":42,"max":42,"inclusive_min":true,"inclusive_max":true}],"min":0})";
  const struct {
    const char* text;
    std::string must, should, mustNot;
  } cases[] = {
      {"a b", "", Match("a") + "," + Match("b"), ""},
      {"+a -b", Match("a"), "", Match("b")},
      // White space of any kind before a clause is skipped.
      {" \t\u00a0\u3000a ", "", Match("a"), ""},
      {"title:go*", "", R"({"wildcard":"go*","field":"title"})", ""},
      {"/ab+c/", "", R"({"regexp":"ab+c"})", ""},
      {"f://", "", R"({"regexp":"","field":"f"})", ""},
      {"c?t", "", R"({"wildcard":"c?t"})", ""},
      // "*" and "?" inside slashes are the regexp's.
      {"/a.*/", "", R"({"regexp":"a.*"})", ""},
      {R"("quick fox")", "", R"({"match_phrase":"quick fox"})", ""},
      {R"(title:"quick fox")", "", R"({"match_phrase":"quick fox","field":"title"})", ""},
      {R"("")", "", R"({"match_phrase":""})", ""},
      {"price:>10", "", R"({"min":10,"inclusive_min":false,"field":"price"})", ""},
      {"price:>=10", "", R"({"min":10,"inclusive_min":true,"field":"price"})", ""},
      {"price:<10", "", R"({"max":10,"inclusive_max":false,"field":"price"})", ""},
      {"price:<=-3.5", "", R"({"max":-3.5,"inclusive_max":true,"field":"price"})", ""},
      {"price:10",
       "",
       R"({"disjuncts":[)" + Match("10", R"(,"field":"price")") +
           R"(,{"min":10,"max":10,"inclusive_min":true,"inclusive_max":true,"field":"price"}],"min":0})",
       ""},
      {"p:-2.", "",
       R"({"disjuncts":[)" + Match("-2.", R"(,"field":"p")") +
           R"(,{"min":-2,"max":-2,"inclusive_min":true,"inclusive_max":true,"field":"p"}],"min":0})",
       ""},
      {"42", "", number42, ""},
      {"-42", "", "", number42},
      {R"(created:>="2020-01-01")", "",
       R"({"start":"2020-01-01T00:00:00Z","end":"0001-01-01T00:00:00Z","inclusive_start":true,"field":"created"})", ""},
      {R"(created:<"2020-01-01T10:00:00Z")", "",
       R"({"start":"0001-01-01T00:00:00Z","end":"2020-01-01T10:00:00Z","inclusive_end":false,"field":"created"})", ""},
      {"cat~", "", R"({"match":"cat","prefix_length":0,"fuzziness":1})", ""},
      {"cat~2", "", R"({"match":"cat","prefix_length":0,"fuzziness":2})", ""},
      {"cat~1.9", "", R"({"match":"cat","prefix_length":0,"fuzziness":1})", ""},
      {"cat~-1e300", "", R"({"match":"cat","prefix_length":0,"fuzziness":-9223372036854775808})", ""},
      {"cat^+1e-2", "", Match("cat", R"(,"boost":0.01)"), ""},
      {"name:cat~2", "", R"({"match":"cat","field":"name","prefix_length":0,"fuzziness":2})", ""},
      // A fuzzy word is never a wildcard or a regexp.
      {"c*t~", "", R"({"match":"c*t","prefix_length":0,"fuzziness":1})", ""},
      {"cat^3", "", Match("cat", R"(,"boost":3)"), ""},
      {"cat^", "", Match("cat", R"(,"boost":1)"), ""},
      {"+cat^2", Match("cat", R"(,"boost":2)"), "", ""},
      // A number runs to the space, so its boost stands apart.
      {R"("a b"^2 42 ^0.5)", "",
       R"({"match_phrase":"a b","boost":2},{"disjuncts":[)" + Match("42") +
           R"(,{"min":42,"max":42,"inclusive_min":true,"inclusive_max":true}],"boost":0.5,"min":0})",
       ""},
      {"f:>5 ^2", "", R"({"min":5,"inclusive_min":false,"field":"f","boost":2})", ""},
      // Operators inside a word are ordinary characters.
      {"foo-bar a+b x=y", "", Match("foo-bar") + "," + Match("a+b") + "," + Match("x=y"), ""},
      {R"(a\:b a\ b a\x a\"b)", "", Match("a:b") + "," + Match("a b") + "," + Match(R"(a\\x)") + "," + Match(R"(a\"b)"), ""},
      {R"(\+a \-1 "a\"b\c")", "", Match("+a") + "," + Match("-1") + R"(,{"match_phrase":"a\"b\\c"})", ""},
      // Numbers: digits with at most one ".", anything else makes a word.
      {"1.2.3 12a 5:x", "", Match("1.2.3") + "," + Match("12a") + "," + Match("5:x"), ""},
      {"12\\a", "", Match("12\\\\a"), ""},
      // A dangling backslash escapes nothing.
      {"a\\", "", Match("a"), ""},
  };
  for (const auto& c : cases) {
    auto query = ParseQueryString(c.text);
    ASSERT_TRUE(query) << c.text << ": " << query.error().message();
    EXPECT_EQ(Written(**query), Boolean(c.must, c.should, c.mustNot)) << c.text;
    EXPECT_TRUE((*query)->Validate()) << c.text;
  }
}

TEST_F(QueryStringTest, EmptyTextMatchesNothing) {
  auto query = ParseQueryString("");
  ASSERT_TRUE(query);
  EXPECT_EQ(Written(**query), R"({"match_none":{},"boost":null})");
}

TEST_F(QueryStringTest, MalformedTextsFailWithTheirMessage) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {" ", "syntax error"},
      {":a", "syntax error"},
      {"a:", "syntax error"},
      {"a:b:c", "syntax error"},
      {"a +", "syntax error"},
      {"^2", "syntax error"},
      {"a:=5", "syntax error"},
      {"a:>b", "syntax error"},
      {"a:-b", "syntax error"},
      {"+-a", "syntax error"},
      {"\"abc", "parse error: unterminated quote"},
      {"a \"abc\\\"", "parse error: unterminated quote"},
      {"cat~x", "parse error: invalid fuzziness value: parsing \"x\": invalid syntax"},
      // "~" runs to the space, so the boost is part of the fuzziness.
      {"cat~2^3", "parse error: invalid fuzziness value: parsing \"2^3\": invalid syntax"},
      {"cat^2x", "parse error: invalid boost value: parsing \"2x\": invalid syntax"},
      {"cat^--1", "parse error: invalid boost value: parsing \"--1\": invalid syntax"},
      {"cat^inf", "parse error: invalid boost value: parsing \"inf\": invalid syntax"},
      {"cat^NaN", "parse error: invalid boost value: parsing \"NaN\": invalid syntax"},
      {"cat^1e999", "parse error: invalid boost value: parsing \"1e999\": value out of range"},
      {"cat~-inf", "parse error: invalid fuzziness value: parsing \"-inf\": invalid syntax"},
      {"\u0661\u0662", "parse error: error parsing number: parsing \"\u0661\u0662\": invalid syntax"},
      {"f:>\u0661", "parse error: error parsing number: parsing \"\u0661\": invalid syntax"},
      {R"(created:>"soon")", "parse error: invalid time: unable to parse datetime with any of the layouts"},
      {"/", "parse error: regexp \"/\" lacks its closing slash"},
      {"f:\\/", "parse error: regexp \"/\" lacks its closing slash"},
      // A clause's failure comes before an error in a later clause.
      {"a^x \"open", "parse error: invalid boost value: parsing \"x\": invalid syntax"},
      {"a: ^x", "syntax error"},
  };
  for (const auto& c : cases) EXPECT_EQ(Outcome(c.text), c.message) << c.text;
}

TEST_F(QueryStringTest, ParsedQueryIsValidated) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"a -b", ""},
      {"", ""},
      {"a:", "syntax error"},
      {R"(d:>"1600-01-01")", "invalid/unsupported date range, start: 1600-01-01 00:00:00 +0000 UTC"},
  };
  for (const auto& c : cases) {
    const Status status = QueryStringQuery(c.text).Validate();
    if (*c.message == '\0') {
      EXPECT_TRUE(status) << c.text << ": " << status.error().message();
    } else {
      ASSERT_FALSE(status) << c.text;
      EXPECT_EQ(status.error().message(), c.message) << c.text;
    }
  }
}

TEST(QueryStringLexerTest, TokensAndTheirTexts) {
  const auto tokens = [](std::string_view text) {
    static constexpr const char* kNames[] = {"end", "string", "phrase", "+",      "-", ":",
                                             "^",   "number", ">",      "<",      "=", "~"};
    QueryStringLexer lexer(text);
    std::string out;
    for (;;) {
      auto token = lexer.Next();
      if (!token) return out + "!" + token.error().message();
      if (token->Kind == QueryStringTokenKind::End) return out;
      out += kNames[static_cast<int>(token->Kind)];
      if (!token->Text.empty()) out += "(" + token->Text + ")";
      out += " ";
    }
  };
  const struct {
    std::string text;
    const char* tokens;
  } cases[] = {
      {"+f:>=-1.5 ^2x ~", "+ string(f) : > = - number(1.5) ^(2x) ~(1) "},
      // A number or word runs on to the next space.
      {"1.5^2 a>b\"c", "string(1.5^2) string(a>b\"c) "},
      {R"(a~b\ c d)", "string(a) ~(b c) string(d) "},
      {R"(1.5.x 12 \3)", R"(string(1.5.x) number(12) string(\3) )"},
      // Digits of any script make a number; any white space separates
      // tokens, but only the space ends a word or number.
      {"\u0661\u0662 \u2003x\u2003y", "number(\u0661\u0662) string(x\u2003y) "},
      // Control characters other than \t..\r are not white space.
      {"\r\n\v\f\x1f", "string(\x1f) "},
      // Invalid UTF-8 reads as U+FFFD.
      {"a\xff", "string(a\uFFFD) "},
      {R"(a"b" "c\\d")", R"(string(a"b") phrase(c\d) )"},
      {R"(\)", ""},
      {R"(\\)", R"(string(\) )"},
      {R"(\\\)", R"(string(\) )"},
      {R"(\q)", R"(string(\q) )"},
      {R"(x \)", "string(x) "},
      {R"("ab)", "!unterminated quote"},
  };
  for (const auto& c : cases) EXPECT_EQ(tokens(c.text), c.tokens) << c.text;
}

// Long and deeply repeated texts read in time linear in their length, as a
// query or an error, and what they give stays checkable and writable.
TEST_F(QueryStringTest, LongInputsGiveAQueryOrAnError) {
  constexpr size_t kMegabyte = 1 << 20;
  for (const char c : std::string_view(R"(a"(\/*9 +-~^:<>.?)")) {
    const std::string text(kMegabyte, c);
    auto query = ParseQueryString(text);
    if (!query) {
      EXPECT_FALSE(query.error().message().empty()) << c;
      continue;
    }
    EXPECT_TRUE((*query)->Validate()) << c;
    EXPECT_GT(Written(**query).size(), 0u) << c;
  }

  auto word = ParseQueryString(std::string(kMegabyte, 'a'));
  ASSERT_TRUE(word);
  const auto* boolean = dynamic_cast<const BooleanQuery*>(word->get());
  ASSERT_NE(boolean, nullptr);
  ASSERT_EQ(boolean->Should()->Disjuncts().size(), 1u);
  EXPECT_EQ(dynamic_cast<const MatchQuery&>(*boolean->Should()->Disjuncts()[0]).Match().size(), kMegabyte);

  auto phrases = ParseQueryString(std::string(kMegabyte, '"'));
  ASSERT_TRUE(phrases);
  EXPECT_EQ(dynamic_cast<const BooleanQuery&>(**phrases).Should()->Disjuncts().size(), kMegabyte / 2);

  EXPECT_EQ(Outcome(std::string(kMegabyte, ' ')), "syntax error");
  const auto digits = ParseQueryString(std::string(kMegabyte, '9'));
  ASSERT_FALSE(digits);
  EXPECT_TRUE(digits.error().message().starts_with("parse error: error parsing number: parsing \"999"));
  EXPECT_TRUE(digits.error().message().ends_with("999\": value out of range"));

  // Nesting means nothing to the syntax: parentheses are word characters
  // and quotes pair up left to right.
  constexpr size_t kDepth = 10000;
  auto parens = ParseQueryString(std::string(kDepth, '(') + "a" + std::string(kDepth, ')'));
  ASSERT_TRUE(parens);
  EXPECT_EQ(Written(**parens), Boolean("", Match(std::string(kDepth, '(') + "a" + std::string(kDepth, ')')), ""));
  auto quotes = ParseQueryString(std::string(kDepth, '"') + "a" + std::string(kDepth, '"'));
  ASSERT_TRUE(quotes);
  // Empty phrases, then the word a followed by all the closing quotes.
  const auto& should = dynamic_cast<const BooleanQuery&>(**quotes).Should()->Disjuncts();
  ASSERT_EQ(should.size(), kDepth / 2 + 1);
  EXPECT_EQ(dynamic_cast<const MatchQuery&>(*should.back()).Match(), "a" + std::string(kDepth, '"'));
  EXPECT_EQ(Outcome(std::string(kDepth + 1, '"') + "a"), "parse error: unterminated quote");
}

class QueryStringSearchTest : public testing::QueryTest {
 protected:
  static void SetUpTestSuite() {
    QueryTest::SetUpTestSuite();
    index_ = new testing::TestIndex();
    index_->Add("a", R"({"body":"quick brown fox","title":"one"})");
    index_->Add("b", R"({"body":"quick quick dog","title":"two"})");
    index_->Add("c", R"({"body":"lazy brown dog jumps","title":"one two"})");
    index_->Add("d", R"({"body":"the fox"})");
  }
  static void TearDownTestSuite() {
    delete index_;
    index_ = nullptr;
  }

  static testing::TestIndex* index_;
};

testing::TestIndex* QueryStringSearchTest::index_ = nullptr;

TEST_F(QueryStringSearchTest, QueryStringsMatch) {
  const auto mapping = mapping::NewIndexMapping();
  const struct {
    const char* text;
    std::set<std::string> ids;
  } cases[] = {
      {"quick", {"a", "b"}},
      {"quick dog", {"a", "b", "c"}},
      {"+quick +dog", {"b"}},
      {"+brown -dog", {"a"}},
      {"-fox", {"b", "c"}},
      {"+brown dog", {"a", "c"}},
      {"title:one", {"a", "c"}},
      {"body:one", {}},
      {R"("brown fox")", {"a"}},
      {R"(body:"brown dog")", {"c"}},
      {"Quick^3 LAZY", {"a", "b", "c"}},
      // The stop word's clause matches nothing and is dropped from the
      // must clauses instead of emptying the result.
      {"+the +fox", {"a", "d"}},
      {"the", {}},
      {"-the", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    const QueryStringQuery query(c.text);
    auto searcher = query.Searcher(index_->Reader(), *mapping, {});
    ASSERT_TRUE(searcher) << c.text << ": " << searcher.error().message();
    testing::SearchRun run(index_->Reader(), **searcher);
    EXPECT_EQ(testing::IDs(run.Drain()), c.ids) << c.text;
    EXPECT_TRUE((*searcher)->Close());
  }
  auto bad = QueryStringQuery("a:").Searcher(index_->Reader(), *mapping, {});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message(), "syntax error");
}

}  // namespace
}  // namespace nimbo::search
