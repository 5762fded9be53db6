// Filters that rewrite each term on its own.
#include <unicode/normalizer2.h>

#include "filter_test_util.h"

namespace nimbo::analysis::testing {
namespace {

using TermFiltersTest = FilterTest;

// One row per filter instance: the input term and the single term it must produce.
struct Case {
  std::string_view filter, in, out;
};

TEST_F(TermFiltersTest, Table) {
  // apostrophe cuts the term at its first straight or typographic apostrophe, so a leading one
  // leaves an empty term. cjk_width folds fullwidth letters and digits to ASCII and halfwidth
  // katakana to fullwidth. It merges a following sound mark into the composed form when one
  // exists, and otherwise leaves the mark as a combining character.
  const Case cases[] = {
      {"apostrophe", "l'avion", "l"},
      {"apostrophe", "aujourd\u2019hui", "aujourd"},
      {"apostrophe", "plain", "plain"},
      {"apostrophe", "'x", ""},
      {"reverse", "abc", "cba"},
      {"reverse", "", ""},
      {"reverse", "e\u0301a", "ae\u0301"},                   // combining acute stays after its e
      {"reverse", "a\u0301\u0302b\u20DD", "b\u20DDa\u0301\u0302"},  // several marks, enclosing mark
      {"reverse", "\xFFz", "z\xFF"},                         // invalid byte moves unchanged
      {"cjk_width", "\uFF21\uFF42\uFF10", "Ab0"},
      {"cjk_width", "\uFF76\uFF9E", "\u30AC"},               // ｶﾞ -> ガ
      {"cjk_width", "\uFF8A\uFF9F", "\u30D1"},               // ﾊﾟ -> パ
      {"cjk_width", "\uFF71\uFF9E", "\u30A2\u3099"},         // ｱ has no voiced form
      {"cjk_width", "\uFF9E", "\u3099"},
      {"cjk_width", "\uFF65\uFF9D", "\u30FB\u30F3"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.filter, {c.in}), Strings{std::string(c.out)}) << c.filter << " " << c.in;
  }
}

TEST_F(TermFiltersTest, CjkWidthKatakanaMatchesCompatibilityForms) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
  ASSERT_TRUE(U_SUCCESS(status));
  auto filter = Named("cjk_width");
  // U+FF65 to U+FF9D are the halfwidth katakana up to the sound marks, which the table above
  // covers. Each must map the way ICU's NFKC maps it.
  for (char32_t c = 0xFF65; c <= 0xFF9D; ++c) {
    icu::UnicodeString expected;
    nfkc->normalize(icu::UnicodeString(static_cast<UChar32>(c)), status);
    std::string in, want;
    icu::UnicodeString(static_cast<UChar32>(c)).toUTF8String(in);
    nfkc->normalize(icu::UnicodeString(static_cast<UChar32>(c)), status).toUTF8String(want);
    // Prints a failing code point in hexadecimal.
    EXPECT_EQ(Terms(filter->Filter(Tokens({in}))), Strings{want}) << std::hex << static_cast<uint32_t>(c);
  }
}

TEST_F(TermFiltersTest, NormalizeUnicode) {
  struct FormCase {
    std::string_view form, in, out;
  };
  // One case per form: composition, decomposition, and the two compatibility forms folding a
  // ligature and a fraction.
  const FormCase cases[] = {
      {"nfc", "e\u0301", "\u00E9"},
      {"nfd", "\u00E9", "e\u0301"},
      {"nfkc", "\uFB01", "fi"},
      {"nfkd", "\u00BD", "1\u20442"},
      {"nfc", "plain", "plain"},
  };
  int n = 0;
  for (const FormCase& c : cases) {
    const std::string name = "n" + std::to_string(n++);
    auto filter = Define(name, "{\"type\":\"normalize_unicode\",\"form\":\"" + std::string(c.form) + "\"}");
    ASSERT_TRUE(filter.has_value()) << filter.error().message();
    EXPECT_EQ(Terms((*filter)->Filter(Tokens({c.in}))), Strings{std::string(c.out)}) << c.form;
  }
  auto bad = Define("bad", R"({"type":"normalize_unicode","form":"nfx"})");
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().message(), "error building token filter: no form named nfx");
  // A form that is not a string is reported as missing, not as an unknown name.
  auto missing = Define("missing", R"({"type":"normalize_unicode","form":3})");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().message(), "error building token filter: must specify form");
  // Ill-formed input neither crashes nor disappears.
  auto nfc = Define("nfc", R"({"type":"normalize_unicode","form":"nfc"})");
  // The decomposed e and its mark still compose to é among the ill-formed bytes, and the output
  // stays a single token.
  const Strings out = Terms((*nfc)->Filter(Tokens({"a\xC3(e\u0301\xFF"})));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_NE(out[0].find("\u00E9"), std::string::npos);
}

}  // namespace
}  // namespace nimbo::analysis::testing
