// The registered tokenizers, resolved through a component cache as an
// index resolves them.

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "analysis/tokenizer.h"
#include "analysis/tokenizer/regexp_tokenizer.h"
#include "analysis/tokenizer/register_tokenizers.h"
#include "registry/cache.h"

namespace nimbo::analysis::tokenizer {
namespace {

// Term, start, end, position, type.
struct Tok {
  // The exact bytes of the token as the tokenizer returned them.
  std::string term;
  // Byte offsets into the input, Start inclusive and End exclusive, so "world" in "Hello, world!
  // 42" spans 7-12. Position counts tokens from 1.
  int64_t start, end, position;
  // Defaults to AlphaNumeric, so expectations that leave out the type compare against that type.
  TokenType type = TokenType::AlphaNumeric;
  // The defaulted comparison lets EXPECT_EQ compare whole token vectors field by field.
  bool operator==(const Tok&) const = default;
};

// Lets gtest print mismatching tokens readably. The type prints as its underlying integer.
std::ostream& operator<<(std::ostream& os, const Tok& t) {
  return os << "{" << t.term << " " << t.start << "-" << t.end << " @" << t.position << " type "
            << static_cast<int>(t.type) << "}";
}

// Copies each Token of the stream in order, so a whole result compares with ==.
std::vector<Tok> toks(const TokenStream& stream) {
  std::vector<Tok> out;
  for (const Token& t : stream) out.push_back({t.Term, t.Start, t.End, t.Position, t.Type});
  return out;
}

class TokenizerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static std::once_flag once;
    // The static once_flag makes RegisterTokenizers run once per process, and the by-name lookups
    // in run depend on it having run.
    std::call_once(once, RegisterTokenizers);
  }

  std::vector<Tok> run(std::string_view name, std::string_view text) {
    // A type name or a registered name resolves through the cache, as an index resolves it.
    auto tokenizer = cache_.Named<analysis::Tokenizer>(name);
    // On failure the test records the error message and goes on with an empty result, so the
    // comparison fails as well.
    EXPECT_TRUE(tokenizer.has_value()) << (tokenizer ? "" : tokenizer.error().message());
    return tokenizer ? toks((*tokenizer)->Tokenize(text)) : std::vector<Tok>{};
  }
  std::vector<Tok> runDefined(std::string_view json, std::string_view text) {
    // Each call defines under a fresh name, t0, t1 and so on, so several definitions in one test
    // never collide in the cache. Malformed or non-object JSON throws from boost::json instead of
    // failing an expectation.
    auto tokenizer = cache_.Define<analysis::Tokenizer>("t" + std::to_string(defined_++), boost::json::parse(json).as_object());
    EXPECT_TRUE(tokenizer.has_value()) << (tokenizer ? "" : tokenizer.error().message());
    return tokenizer ? toks((*tokenizer)->Tokenize(text)) : std::vector<Tok>{};
  }
  std::string defineError(std::string_view json) {
    // Always defines under "bad" and returns the error text, or "no error" on success, so tests
    // compare messages directly.
    auto tokenizer = cache_.Define<analysis::Tokenizer>("bad", boost::json::parse(json).as_object());
    return tokenizer ? "no error" : tokenizer.error().message();
  }

  // gtest builds a fresh fixture for each test, so each test starts with an empty cache.
  registry::Cache cache_;
  int defined_ = 0;
};

constexpr auto A = TokenType::AlphaNumeric;
constexpr auto I = TokenType::Ideographic;
constexpr auto N = TokenType::Numeric;

TEST_F(TokenizerTest, Unicode) {
  // Punctuation and spaces end tokens without taking positions. "world" starts at 7 after ", " and
  // is position 2, and the digits get the Numeric type.
  EXPECT_EQ(run("unicode", "Hello, world! 42"),
            (std::vector<Tok>{{"Hello", 0, 5, 1, A}, {"world", 7, 12, 2, A}, {"42", 14, 16, 3, N}}));
  // An apostrophe inside a word and a decimal point inside a number stay within one token.
  EXPECT_EQ(run("unicode", "can't 3.14"), (std::vector<Tok>{{"can't", 0, 5, 1, A}, {"3.14", 6, 10, 2, N}}));
  // Each three-byte sequence is its own Ideographic token, so offsets step by 3 while positions
  // step by 1.
  EXPECT_EQ(run("unicode", "\xe4\xb8\x80\xe4\xba\x8c\xe4\xb8\x89"),
            (std::vector<Tok>{{"\xe4\xb8\x80", 0, 3, 1, I}, {"\xe4\xba\x8c", 3, 6, 2, I}, {"\xe4\xb8\x89", 6, 9, 3, I}}));
  EXPECT_TRUE(run("unicode", "").empty());
  // Invalid bytes never join a token and never shift positions.
  EXPECT_EQ(run("unicode", "ab\xff\xfe" "cd"), (std::vector<Tok>{{"ab", 0, 2, 1, A}, {"cd", 4, 6, 2, A}}));
  // A term longer than fits inside the token.
  const std::string longWord(100000, 'x');
  // One token spanning all 100000 bytes at position 1. A term that was cut short or split would
  // fail here.
  EXPECT_EQ(run("unicode", longWord), (std::vector<Tok>{{longWord, 0, 100000, 1, A}}));
}

TEST_F(TokenizerTest, CharacterRuns) {
  // The run of two spaces yields no empty token, so "cd" starts at 4 and is position 2.
  EXPECT_EQ(run("whitespace", "ab  cd"), (std::vector<Tok>{{"ab", 0, 2, 1}, {"cd", 4, 6, 2}}));
  // U+00A0 and U+0085 are white space too.
  EXPECT_EQ(run("whitespace", "a\xc2\xa0" "b\xc2\x85" "c\td"),
            (std::vector<Tok>{{"a", 0, 1, 1}, {"b", 3, 4, 2}, {"c", 6, 7, 3}, {"d", 8, 9, 4}}));
  // Digits end a letter run and are dropped, so bytes 3-6 are covered by no token.
  EXPECT_EQ(run("letter", "abc123def"), (std::vector<Tok>{{"abc", 0, 3, 1}, {"def", 6, 9, 2}}));
  // Multi-byte letters keep the run going, so the term covers bytes 0-5. The trailing "!" is
  // dropped.
  EXPECT_EQ(run("letter", "\xc3\xa9t\xc3\xa9!"), (std::vector<Tok>{{"\xc3\xa9t\xc3\xa9", 0, 5, 1}}));
  // Text after an invalid byte or a U+FFFD is still tokenized: the byte
  // ends a letter run and stays inside a non-space run.
  EXPECT_EQ(run("letter", "ab\xff" "cd"), (std::vector<Tok>{{"ab", 0, 2, 1}, {"cd", 3, 5, 2}}));
  // The three bytes of the replacement sequence are skipped like any non-letter, so "cd" starts at
  // 5.
  EXPECT_EQ(run("letter", "ab\xef\xbf\xbd" "cd"), (std::vector<Tok>{{"ab", 0, 2, 1}, {"cd", 5, 7, 2}}));
  // In a non-space run the replacement sequence becomes a token of its own, while the invalid byte
  // stays inside the term spanning 7-10.
  EXPECT_EQ(run("whitespace", "ab \xef\xbf\xbd c\xff" "d"),
            (std::vector<Tok>{{"ab", 0, 2, 1}, {"\xef\xbf\xbd", 3, 6, 2}, {"c\xff" "d", 7, 10, 3}}));
  EXPECT_TRUE(run("letter", "").empty());
}

TEST_F(TokenizerTest, Single) {
  // Exactly one token even for empty text, spanning 0-0 at position 1.
  EXPECT_EQ(run("single", ""), (std::vector<Tok>{{"", 0, 0, 1}}));
  // Spaces and invalid bytes stay verbatim in the one token, so End is the input's byte length, 4.
  EXPECT_EQ(run("single", "a b\xff"), (std::vector<Tok>{{"a b\xff", 0, 4, 1}}));
}

TEST_F(TokenizerTest, Regexp) {
  // Empty matches yield no token. The one emitted match, "aa" at 1-3, is numbered 2 rather than 1.
  EXPECT_EQ(runDefined(R"j({"type":"regexp","regexp":"a*"})j", "baa"), (std::vector<Tok>{{"aa", 1, 3, 2}}));
  // Each match is typed by its text. 1.5e3 and -inf parse as floats and are Numeric, the match
  // holding a three-byte sequence is Ideographic, and x stays AlphaNumeric.
  EXPECT_EQ(runDefined(R"j({"type":"regexp","regexp":"[^ ]+"})j", "x 1.5e3 \xe4\xb8\x80z -inf"),
            (std::vector<Tok>{{"x", 0, 1, 1, A}, {"1.5e3", 2, 7, 2, N}, {"\xe4\xb8\x80z", 8, 12, 3, I},
                              {"-inf", 13, 17, 4, N}}));
  EXPECT_EQ(defineError(R"j({"type":"regexp"})j"), "error building tokenizer: must specify regexp");
  // A non-string regexp gets the same message as a missing one.
  EXPECT_EQ(defineError(R"j({"type":"regexp","regexp":7})j"), "error building tokenizer: must specify regexp");
  // Only the prefix is compared because the parser's own text follows. rfind from 0 returning 0
  // means "starts with".
  EXPECT_EQ(defineError(R"j({"type":"regexp","regexp":"(a"})j").rfind(
                "error building tokenizer: unable to build regexp tokenizer: error parsing regexp: ", 0),
            0u);
}

TEST(ParsesAsFloatTest, Forms) {
  // Accepted forms include explicit signs, exponents in either case, a dot at either end,
  // infinities, NaN and hexadecimal with a p exponent.
  for (const char* yes : {"0", "-1", "+2.5", "1e5", "1E-3", ".5", "5.", "inf", "-Infinity", "NaN", "0x1p-2"}) {
    EXPECT_TRUE(ParsesAsFloat(yes)) << yes;
  }
  // Rejected forms include empty or partial text, overflow such as 1e400, hexadecimal without an
  // exponent and any surrounding space.
  for (const char* no : {"", "-", "+-1", "1e", "1e400", "abc", "1.2.3", "0x10", " 1", "1 "}) {
    EXPECT_FALSE(ParsesAsFloat(no)) << no;
  }
}

TEST_F(TokenizerTest, Exception) {
  // Matches of an exception pattern are kept whole. The text around them goes to the named
  // tokenizer, and one position count runs across both, so "12" is position 2.
  EXPECT_EQ(runDefined(R"j({"type":"exception","exceptions":["[0-9]+"],"tokenizer":"whitespace"})j", "x 12 y"),
            (std::vector<Tok>{{"x", 0, 1, 1}, {"12", 2, 4, 2}, {"y", 5, 6, 3}}));
  // Several patterns, non-strings skipped; text before, between and after matches.
  EXPECT_EQ(runDefined(R"j({"type":"exception","exceptions":["a+",3,"b+"],"tokenizer":"unicode"})j", "xx aab yy"),
            (std::vector<Tok>{{"xx", 0, 2, 1}, {"aa", 3, 5, 2}, {"b", 5, 6, 3}, {"yy", 7, 9, 4}}));
  // A missing list and a list holding no strings fail with the same message.
  EXPECT_EQ(defineError(R"j({"type":"exception","tokenizer":"unicode"})j"),
            "error building tokenizer: no pattern found in 'exception' property");
  EXPECT_EQ(defineError(R"j({"type":"exception","exceptions":[1,2],"tokenizer":"unicode"})j"),
            "error building tokenizer: no pattern found in 'exception' property");
  // Patterns are checked before the tokenizer.
  EXPECT_EQ(defineError(R"j({"type":"exception","exceptions":["(a"]})j").rfind(
                "error building tokenizer: unable to build regexp tokenizer: ", 0),
            0u);
  // The patterns are valid, but nothing is named to handle the text between matches.
  EXPECT_EQ(defineError(R"j({"type":"exception","exceptions":["a"]})j"),
            "error building tokenizer: must specify tokenizer for remaining input");
  // The remaining-input tokenizer has to resolve by name or type when the definition is made.
  EXPECT_EQ(defineError(R"j({"type":"exception","exceptions":["a"],"tokenizer":"nope"})j"),
            "error building tokenizer: no tokenizer with name or type 'nope' registered");
}

TEST_F(TokenizerTest, Web) {
  // An e-mail address stays one token, dots and @ included.
  EXPECT_EQ(run("web", "mail jane.doe@example.com now"),
            (std::vector<Tok>{{"mail", 0, 4, 1}, {"jane.doe@example.com", 5, 25, 2}, {"now", 26, 29, 3}}));
  // The URL keeps its query, and the comma after it is dropped, so "#tag_1" starts at 30. The
  // hashtag keeps # and the underscore, and the mention keeps @ but not the trailing dot.
  EXPECT_EQ(run("web", "see http://example.com/a?b=c, #tag_1 @joe."),
            (std::vector<Tok>{{"see", 0, 3, 1}, {"http://example.com/a?b=c", 4, 28, 2}, {"#tag_1", 30, 36, 3},
                              {"@joe", 37, 41, 4}}));
  // The e-mail pattern takes lower-case letters only; URLs any case.
  EXPECT_EQ(run("web", "HTTP://EXAMPLE.COM X@Y.COM"),
            (std::vector<Tok>{{"HTTP://EXAMPLE.COM", 0, 18, 1}, {"X", 19, 20, 2}, {"@Y", 20, 22, 3},
                              {"COM", 23, 26, 4}}));
}

TEST_F(TokenizerTest, TypesNeedConfigurationAndResolveByName) {
  // Resolving a type name builds it without configuration, so types that need settings fail with
  // their configuration errors.
  EXPECT_EQ(cache_.Named<analysis::Tokenizer>("regexp").error().message(), "error building tokenizer: must specify regexp");
  EXPECT_EQ(cache_.Named<analysis::Tokenizer>("exception").error().message(),
            "error building tokenizer: no pattern found in 'exception' property");
}

// Random bytes, mostly invalid UTF-8 mixed with text: every tokenizer
// gives terms that are exactly the bytes of their ranges, in order, with
// rising positions.
TEST_F(TokenizerTest, ArbitraryBytesKeepTokensConsistent) {
  // Each tokenizer is dereferenced directly, so a failed lookup here ends the test.
  std::vector<std::shared_ptr<const Tokenizer>> tokenizers;
  for (const char* name : {"unicode", "whitespace", "letter", "single", "web"}) {
    tokenizers.push_back(*cache_.Named<analysis::Tokenizer>(name));
  }
  // \\w* can match empty text, so empty matches are exercised on arbitrary bytes.
  tokenizers.push_back(*cache_.Define<analysis::Tokenizer>("r", boost::json::parse(R"j({"type":"regexp","regexp":"\\w*"})j").as_object()));
  tokenizers.push_back(*cache_.Define<analysis::Tokenizer>(
      "e", boost::json::parse(R"j({"type":"exception","exceptions":["[0-9]+"],"tokenizer":"unicode"})j").as_object()));
  // A fixed seed gives the same 300 inputs on each run, so a failure reproduces.
  std::mt19937 random(7);
  // The pieces include single bytes that are not valid UTF-8 on their own, multibyte sequences,
  // CRLF and fragments of e-mail and URL syntax, so token boundaries land inside and between them.
  const std::string pieces[] = {"a", "1", " ", ".", "'", "\xff", "\xc3", "\xa9", "\xe4\xb8\x80", "@", "#", "x@y.z",
                                "http://a.b/c", "\r\n", "\xcc\x81", "\xf0\x9f\x87\xa6"};
  for (int round = 0; round < 300; ++round) {
    std::string text;
    // 0 to 39 pieces, so empty text is covered too.
    const int length = static_cast<int>(random() % 40);
    for (int i = 0; i < length; ++i) text += pieces[random() % std::size(pieces)];
    for (const auto& tokenizer : tokenizers) {
      TokenStream tokens = tokenizer->Tokenize(text);
      // lastPosition starts at 0, so the first token needs a position of at least 1.
      int64_t lastEnd = 0, lastPosition = 0;
      for (const Token& t : tokens) {
        // Tokens may touch but may not overlap or go backwards.
        ASSERT_LE(lastEnd, t.Start) << text;
        ASSERT_LE(t.Start, t.End) << text;
        ASSERT_LE(t.End, static_cast<int64_t>(text.size())) << text;
        // The term has to be exactly the covered bytes, so no tokenizer may rewrite or replace
        // invalid bytes.
        ASSERT_EQ(t.Term, text.substr(t.Start, t.End - t.Start)) << text;
        // Positions rise strictly, so no two tokens share one.
        ASSERT_GT(t.Position, lastPosition) << text;
        lastEnd = t.End;
        lastPosition = t.Position;
      }
    }
  }
}

}  // namespace
}  // namespace nimbo::analysis::tokenizer
