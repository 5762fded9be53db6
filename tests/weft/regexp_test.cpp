/*
 * Tests the regexp module, which compiles a pattern into a byte-level DFA that matches whole
 * terms. It checks the refusals of anchors, word boundaries and lazy quantifiers, and compares
 * parse errors with RE2. It also covers classes and dot over UTF-8, simple case folding, and the
 * state and instruction limits. A property test runs fixed and random patterns against
 * RE2::FullMatch, both directly and as an FST search with and without a key range.
 */
#include "weft/regexp/regexp.h"

#include <re2/re2.h>

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/weft/fst_test_util.h"
#include "weft/regexp/compiler.h"
#include "weft/regexp/parser.h"
#include "weft/utf8/utf8_sequences.h"

namespace nimbo::weft::regexp {
namespace {

bool Matches(const Regexp& re, std::string_view term) {
  uint64_t s = re.Start();
  for (char c : term) s = re.Accept(s, static_cast<uint8_t>(c));
  return re.IsMatch(s);
}

// Encodes one code point as a UTF-8 string.
std::string U(uint32_t c) {
  std::string s;
  utf8::AppendRune(s, c);
  return s;
}

TEST(Regexp, RefusesWhatAWholeTermCannotUse) {
  const std::pair<const char*, const char*> cases[] = {
      {"^ab", "zero width assertions not allowed"},  {"ab$", "zero width assertions not allowed"},
      {"\\Aab", "zero width assertions not allowed"}, {"(?m)a^b", "zero width assertions not allowed"},
      {"a\\bc", "word boundaries are not allowed"},    {"a\\Bc", "word boundaries are not allowed"},
      {"a*?", "lazy quantifiers are not allowed"},     {"(ab)+?c", "lazy quantifiers are not allowed"},
      {"a{2,3}?", "lazy quantifiers are not allowed"}, {"(?U)a*", "lazy quantifiers are not allowed"},
  };
  // Each pattern must be refused with exactly the listed message.
  for (auto [pattern, message] : cases) {
    auto re = Regexp::New(pattern);
    ASSERT_FALSE(re) << pattern;
    EXPECT_EQ(re.error().message(), message) << pattern;
  }
  // (?U) swaps the meaning of greedy and lazy, so "*?" under it is greedy and accepted.
  EXPECT_TRUE(Regexp::New("(?U)a*?"));  // swapped twice: greedy
}

TEST(Regexp, ParseErrorsMatchTheReferenceEngine) {
  const char* bad[] = {"(ab", "ab)", "[a", "a**", "*a", "x{1001}", "x{3,2}", "\\1", "\\q", "[z-a]", "(?P<>a)",
                       "(?z)", "\\p{Nope}", "a\\", "\\x{110000}", "(?<n>a)"};
  // The parser must reject each bad pattern and accept each good one, just as RE2 does.
  for (const char* p : bad) {
    EXPECT_FALSE(Parse(p)) << p;
    EXPECT_FALSE(RE2(p, RE2::Quiet).ok()) << p;
  }
  const char* good[] = {"a{,3}", "a{", "[]a]", "[^]a]", "[a-]", "\\Q*+\\E", "(?i:a)b", "(?P<n>a)",
                        "\\x41\\x{1F600}\\101\\0", "[[:alpha:][:^digit:]]", "\\pL\\p{Greek}\\PN\\p{^Lu}", "",
                        "a||b", "()", "(?s).", "(?i-s)a"};
  for (const char* p : good) {
    // The streamed message is only evaluated when the check fails, so error() is read only after a
    // failed parse.
    EXPECT_TRUE(Parse(p)) << p << ": " << Parse(p).error().message();
    EXPECT_TRUE(RE2(p, RE2::Quiet).ok()) << p;
  }
}

TEST(Regexp, ClassesAndAnyCharacter) {
  auto abc = *Regexp::New("[a-c]");
  for (const char* t : {"a", "b", "c"}) EXPECT_TRUE(Matches(abc, t)) << t;
  // "`" is the byte just below 'a'.
  for (const char* t : {"", "d", "aa", "ab", "`"}) EXPECT_FALSE(Matches(abc, t)) << t;

  auto any = *Regexp::New("(?s).");
  // Each code point is the first or last of a UTF-8 encoding length, including the largest scalar
  // 0x10FFFF.
  for (uint32_t c : {0x0u, 0x41u, 0x7FFu, 0x800u, 0xFFFFu, 0x10000u, 0x10FFFFu}) EXPECT_TRUE(Matches(any, U(c))) << c;
  EXPECT_FALSE(Matches(any, "\xED\xA0\x80"));  // an encoded surrogate
  EXPECT_FALSE(Matches(any, "\xC0\x80"));      // an overlong form
  EXPECT_FALSE(Matches(any, "\xFF"));
  // Without (?s), dot excludes newline.
  EXPECT_FALSE(Matches(*Regexp::New("."), "\n"));
}

TEST(Regexp, CaseInsensitiveLiteralAcceptsEverySimpleFold) {
  auto re = *Regexp::New("(?i)k");
  EXPECT_TRUE(Matches(re, "k"));
  EXPECT_TRUE(Matches(re, "K"));
  EXPECT_TRUE(Matches(re, U(0x212A)));  // Kelvin sign
  EXPECT_FALSE(Matches(re, "l"));
  auto sigma = *Regexp::New("(?i)σ");
  // σ folds to Σ and to the final form ς; all three must match.
  for (uint32_t c : {0x3C3u, 0x3A3u, 0x3C2u}) EXPECT_TRUE(Matches(sigma, U(c))) << c;
}

TEST(Regexp, EmptyClassMatchesNothing) {
  // The complement of the whole code point range is empty, so no term can pass the middle.
  auto re = *Regexp::New("a[^\\x00-\\x{10FFFF}]b");
  EXPECT_FALSE(Matches(re, "ab"));
  EXPECT_FALSE(Matches(re, "axb"));
}

TEST(Regexp, Limits) {
  // The DFA must remember the last 21 characters, which needs far more than 10000 states.
  auto states = Regexp::New("(a|b)*a(a|b){20}");
  ASSERT_FALSE(states);
  EXPECT_EQ(states.error().message(), "dfa contains more than 10000 states");
  auto parsed = Parse("(abc){100}");
  // The limit is counted in units of kInstSize. A hundred copies of "abc" need more than 100
  // instructions but fit in 400.
  auto big = Regexp::NewParsedWithLimit("(abc){100}", **parsed, 100 * kInstSize);
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error().message(), "too many instructions");
  EXPECT_TRUE(Regexp::NewParsedWithLimit("(abc){100}", **parsed, 400 * kInstSize));
}

// Random patterns and terms over a small alphabet with multi-byte and
// case-variant characters; the automaton must agree with the reference
// engine on every term, both run directly and as an FST walk.
class PatternGen {
 public:
  explicit PatternGen(uint64_t seed) : rng_(seed) {}

  std::string Pattern(int depth) {
    // Past depth 2, only picks 0 to 5 are possible, and all of them are leaves, so recursion
    // stops.
    int pick = Pick(depth > 2 ? 6 : 13);
    switch (pick) {
      case 0: case 1: case 2: return Atom();
      case 3: return "[" + std::string(Pick(3) == 0 ? "^" : "") + ClassBody() + "]";
      case 4: return ".";
      case 5: { static const char* kNamed[] = {"\\d", "\\w", "\\s", "\\W", "\\pL", "\\p{Greek}", "[[:upper:]]", "\\PL"}; return kNamed[Pick(8)]; }
      case 6: return Pattern(depth + 1) + Pattern(depth + 1);
      case 7: return Pattern(depth + 1) + "|" + Pattern(depth + 1);
      case 8: return "(" + Pattern(depth + 1) + ")*";
      case 9: return "(" + Pattern(depth + 1) + ")+";
      case 10: return "(?:" + Pattern(depth + 1) + ")?";
      // Repeats between lo and lo+0..2 times, or lo or more times with an open upper bound; lo is
      // 0, 1 or 2.
      case 11: { int lo = Pick(3); return "(" + Pattern(depth + 1) + "){" + std::to_string(lo) + "," + (Pick(2) ? std::to_string(lo + Pick(3)) : "") + "}"; }
      default: return "(?i:" + Pattern(depth + 1) + ")";
    }
  }

  // Builds a term of 0 to 5 characters from kAlphabet.
  std::string Term() {
    std::string t;
    for (int n = Pick(6); n > 0; --n) t += kAlphabet[Pick(std::size(kAlphabet))];
    return t;
  }

 private:
  // The Kelvin sign, É and é, newline, space and the emoji exercise folding, \w, \s, dot and
  // multi-byte encodings.
  static constexpr const char* kAlphabet[] = {"a", "b", "c", "A", "k", "K", "\xE2\x84\xAA", "\xC3\xA9", "\xC3\x89",
                                              "\xCE\xB1", "\xD0\xB6", "1", "_", " ", "\n", "\xF0\x9F\x98\x80"};
  int Pick(size_t n) { return static_cast<int>(rng_() % n); }
  std::string Atom() {
    static const char* kAtoms[] = {"a", "b", "c", "k", "é", "α", "ж", "1", "\\n", "😀", " "};
    return kAtoms[Pick(std::size(kAtoms))];
  }
  std::string ClassBody() {
    static const char* kItems[] = {"a-c", "k", "A-Z", "é", "α-ω", "\\d", "_", "\\x{1F600}", "\\n", "\\pL"};
    std::string s;
    for (int n = 1 + Pick(3); n > 0; --n) s += kItems[Pick(std::size(kItems))];
    return s;
  }

  std::mt19937_64 rng_;
};

TEST(RegexpProperty, AgreesWithTheReferenceEngine) {
  // The seed includes gtest's random_seed flag, so --gtest_random_seed changes the random
  // patterns.
  PatternGen gen(42 + ::testing::GTEST_FLAG(random_seed));
  const std::vector<std::string> fixed = {
      "(?i)[^k]", "(?i)\\W", "(?i)[\\W]", "(?i)\\PL", "[^\\n]", "(?s:.)x?", "\\Q.*\\E", "[\\x{e9}-\\x{3b1}]",
      "(?i)É", "a{0}", "(a|)+", "(|a)*b", "(?i:[[:lower:]])", "[[:^alpha:]]+", "\\p{^Greek}", "[\\d\\D]"};
  // The fixed patterns run first, then 300 generated ones.
  for (int round = 0; round < 300 + static_cast<int>(fixed.size()); ++round) {
    const std::string pattern = round < static_cast<int>(fixed.size()) ? fixed[round] : gen.Pattern(0);
    RE2 ref(pattern, RE2::Quiet);
    ASSERT_TRUE(ref.ok()) << pattern;
    auto re = Regexp::New(pattern);
    // The state limit is the only refusal allowed for a pattern RE2 accepts.
    if (!re) {
      ASSERT_EQ(re.error().message(), "dfa contains more than 10000 states") << pattern;
      continue;
    }
    std::set<std::string> terms;
    // The set removes duplicates. Values are assigned in sorted order, so expected stays sorted.
    for (int i = 0; i < 200; ++i) terms.insert(gen.Term());
    std::map<std::string, uint64_t> keys;
    std::vector<std::pair<std::string, uint64_t>> expected;
    uint64_t v = 0;
    for (const std::string& t : terms) {
      keys[t] = v;
      const bool want = RE2::FullMatch(t, ref);
      ASSERT_EQ(Matches(*re, t), want) << "pattern " << pattern << " term " << t;
      if (want) expected.emplace_back(t, v);
      ++v;
    }
    auto bytes = testing::BuildBytes(keys);
    FST fst = testing::LoadOrDie(bytes);
    ASSERT_EQ(testing::Drain(fst.Search(*re, "", "")), expected) << pattern;
    // The same walk restricted to a range of terms.
    std::string lo = gen.Term(), hi = gen.Term();
    // The range is half-open [lo, hi), and an empty hi means no upper bound, as the filter below
    // treats it.
    if (hi < lo) std::swap(lo, hi);
    testing::Pairs in_range;
    for (const auto& kv : expected) {
      if (kv.first >= lo && (hi.empty() || kv.first < hi)) in_range.push_back(kv);
    }
    ASSERT_EQ(testing::Drain(fst.Search(*re, lo, hi)), in_range) << pattern << " [" << lo << ", " << hi << ")";
  }
}

}  // namespace
}  // namespace nimbo::weft::regexp
