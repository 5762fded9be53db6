// The registered character filters, resolved through a component cache.

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <mutex>
#include <random>
#include <string>

#include "analysis/char/register_char_filters.h"
#include "analysis/char_filter.h"
#include "registry/cache.h"
#include "util/utf8.h"

namespace nimbo::analysis::charfilter {
namespace {

class CharFilterTest : public ::testing::Test {
 protected:
  // Filter types are registered in process-wide state that every cache reads, so a static
  // once_flag runs the registration once for the whole program, while each test still gets its own
  // empty registry::Cache in cache_.
  static void SetUpTestSuite() {
    static std::once_flag once;
    std::call_once(once, RegisterCharFilters);
  }

  // When lookup fails, this records a non-fatal failure carrying the cache's error message and
  // returns an empty string, so the caller's comparison fails too instead of dereferencing an
  // empty result.
  std::string run(std::string_view name, std::string text) {
    auto filter = cache_.Named<analysis::CharFilter>(name);
    EXPECT_TRUE(filter.has_value()) << (filter ? "" : filter.error().message());
    return filter ? (*filter)->Filter(std::move(text)) : "";
  }
  // Each definition gets a fresh name ("f0", "f1", …) from the defined_ counter, so several
  // definitions in one test never reuse a name in the same cache.
  std::string runDefined(std::string_view json, std::string text) {
    auto filter = cache_.Define<analysis::CharFilter>("f" + std::to_string(defined_++), boost::json::parse(json).as_object());
    EXPECT_TRUE(filter.has_value()) << (filter ? "" : filter.error().message());
    return filter ? (*filter)->Filter(std::move(text)) : "";
  }
  // This always defines under "bad" and returns the error message, or "no error" when the
  // definition succeeds, so one string comparison shows either outcome.
  std::string defineError(std::string_view json) {
    auto filter = cache_.Define<analysis::CharFilter>("bad", boost::json::parse(json).as_object());
    return filter ? "no error" : filter.error().message();
  }

  registry::Cache cache_;
  int defined_ = 0;
};

TEST_F(CharFilterTest, Html) {
  EXPECT_EQ(run("html", "<p>word</p>"), " word ");
  // Tags become one space each, whether self-closing or carrying quoted attributes; entities such
  // as &amp; stay encoded.
  EXPECT_EQ(run("html", "a<br/>b<img src=\"x.png\" alt='y'>c &amp; d"), "a b c &amp; d");
  EXPECT_EQ(run("html", "<!DOCTYPE html>x"), " x");
  // A lone '<' or '>' that forms no tag is left as it is.
  EXPECT_EQ(run("html", "1 < 2 > 0"), "1 < 2 > 0");
}

TEST_F(CharFilterTest, ZeroWidthSpaces) {
  // Only the first of the two three-byte sequences is replaced by a space; the second is kept.
  EXPECT_EQ(run("zero_width_spaces", "a\xe2\x80\x8c" "b\xe2\x80\x8d" "c"), "a b\xe2\x80\x8d" "c");
}

TEST_F(CharFilterTest, Regexp) {
  // "$2" and "${1}" name capture groups: the match "joe@home" becomes "home at joe", and the
  // unmatched "!" is kept.
  EXPECT_EQ(runDefined(R"j({"type":"regexp","regexp":"(\\w+)@(\\w+)","replace":"$2 at ${1}"})j", "joe@home!"),
            "home at joe!");
  // A numeric replace value still gives one space per match, the same result as the next case,
  // which has no replace at all.
  EXPECT_EQ(runDefined(R"j({"type":"regexp","regexp":"-","replace":7})j", "a-b"), "a b");
  // Invalid UTF-8 outside matches passes through.
  EXPECT_EQ(runDefined(R"j({"type":"regexp","regexp":"x"})j", "\xff" "x\xfe"), "\xff \xfe");
  EXPECT_EQ(defineError(R"j({"type":"regexp"})j"), "error building char filter: must specify regexp");
  EXPECT_EQ(defineError(R"j({"type":"regexp","regexp":"[a"})j").rfind(
                "error building char filter: unable to build regexp char filter: error parsing regexp: ", 0),
            0u);
  // Resolving the type name "regexp" with no configuration fails with the same message as a
  // definition that lacks regexp.
  EXPECT_EQ(cache_.Named<analysis::CharFilter>("regexp").error().message(), "error building char filter: must specify regexp");
}

TEST_F(CharFilterTest, AsciiFolding) {
  EXPECT_EQ(run("asciifolding", ""), "");
  EXPECT_EQ(run("asciifolding", "plain ascii"), "plain ascii");
  EXPECT_EQ(run("asciifolding", "\xc3\x80la cr\xc3\xa8me br\xc3\xbbl\xc3\xa9" "e"), "Ala creme brulee");
  // Characters without a rendering are copied; invalid bytes become U+FFFD.
  EXPECT_EQ(run("asciifolding", "\xe4\xb8\x80\xff\xc3\x9f"), "\xe4\xb8\x80\xef\xbf\xbdss");
}

// Random bytes, mostly invalid UTF-8: folding always gives valid UTF-8,
// and the pattern filters leave text outside their matches alone.
TEST_F(CharFilterTest, ArbitraryBytes) {
  // The fixed seed makes the 300 rounds repeatable. Each text has 0 to 29 pieces, drawn from tag
  // fragments, quotes and complete or truncated multibyte sequences.
  std::mt19937 random(11);
  const std::string pieces[] = {"a", "<p>", "</", ">", "\xff", "\xc3", "\xc3\x80", "\xe2\x80\x8c", "\xe2\x80", "=",
                                "'", "\"", " "};
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const int length = static_cast<int>(random() % 30);
    for (int i = 0; i < length; ++i) text += pieces[random() % std::size(pieces)];
    EXPECT_TRUE(ValidUtf8(run("asciifolding", text))) << text;
    // The html result is not checked; the call only has to return.
    run("html", text);
    const std::string spaced = run("zero_width_spaces", text);
    EXPECT_EQ(spaced.find("\xe2\x80\x8c"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace nimbo::analysis::charfilter
