/*
 * Checks ParseDuration against a table of texts it accepts, with their nanosecond counts, and a
 * table it refuses, with the exact message of each refusal.
 */
#include "util/duration.h"

#include <gtest/gtest.h>

namespace nimbo {
namespace {

using std::chrono::nanoseconds;

TEST(ParseDuration, SumsNumbersWithUnits) {
  struct Case {
    const char* text;
    int64_t nanos;
  };
  // Worked case: "1h2m3.5s" is 3600 + 120 + 3.5 = 3723.5 s, or 3'723'500'000'000 ns.
  // "1.0000000009s" shows that digits finer than a nanosecond are dropped, not rounded. Both micro
  // signs, U+00B5 and U+03BC, mean microseconds. The INT64_MIN case needs the sign applied before
  // overflow is judged, and 2562047h is the largest whole hour count below INT64_MAX nanoseconds.
  const Case cases[] = {
      {"0", 0},
      {"-0", 0},
      {"5s", 5'000'000'000},
      {"+5s", 5'000'000'000},
      {"500ms", 500'000'000},
      {"1m30s", 90'000'000'000},
      {"1h2m3.5s", 3'723'500'000'000},
      {"-1.5h", -5'400'000'000'000},
      {".5s", 500'000'000},
      {"1.s", 1'000'000'000},
      {"0.000000001s", 1},
      {"1.0000000009s", 1'000'000'000},
      {"100ns", 100},
      {"3us", 3'000},
      {"3\u00b5s", 3'000},
      {"3\u03bcs", 3'000},
      {"9223372036854775807ns", INT64_MAX},
      {"-9223372036854775808ns", INT64_MIN},
      {"2562047h", 2562047LL * 3'600'000'000'000},
  };
  for (const Case& c : cases) {
    auto parsed = ParseDuration(c.text);
    // The streamed message is evaluated only when the assertion fails, so error() is read only
    // when there is an error.
    ASSERT_TRUE(parsed.has_value()) << c.text << ": " << parsed.error().message();
    EXPECT_EQ(*parsed, nanoseconds(c.nanos)) << c.text;
  }
}

TEST(ParseDuration, RefusesMalformedText) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Overflow gives the generic "invalid duration" message, not a unit message. The unit named in
  // an error is the whole text after the number, so "1 s" reports " s" with its space.
  const Case cases[] = {
      {"", R"(invalid duration "")"},
      {"-", R"(invalid duration "-")"},
      {"s", R"(invalid duration "s")"},
      {".s", R"(invalid duration ".s")"},
      {"--1s", R"(invalid duration "--1s")"},
      {"1", R"(missing unit in duration "1")"},
      {"1s2", R"(missing unit in duration "1s2")"},
      {"1d", R"(unknown unit "d" in duration "1d")"},
      {"1 s", R"(unknown unit " s" in duration "1 s")"},
      {"9223372036854775808ns", R"(invalid duration "9223372036854775808ns")"},
      {"2562048h", R"(invalid duration "2562048h")"},
      {"99999999999999999999s", R"(invalid duration "99999999999999999999s")"},
  };
  for (const Case& c : cases) {
    auto parsed = ParseDuration(c.text);
    ASSERT_FALSE(parsed.has_value()) << c.text;
    EXPECT_EQ(parsed.error().message(), c.error);
  }
}

}  // namespace
}  // namespace nimbo
