/*
 * Tests the text forms used in messages: Quote for strings, FormatDouble for doubles,
 * FormatJsonValue for parsed JSON and FormatDuration for nanosecond counts.
 */
#include "util/text_form.h"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <cmath>

namespace nimbo {
namespace {

TEST(TextForm, QuoteEscapesLikeMessagesExpect) {
  EXPECT_EQ(Quote("plain"), "\"plain\"");
  EXPECT_EQ(Quote("a\"b\\c\n\t"), R"("a\"b\\c\n\t")");
  EXPECT_EQ(Quote(std::string("\x01\x7f", 2)), R"("\x01\x7f")");
  EXPECT_EQ(Quote("caf\xc3\xa9"), "\"caf\xc3\xa9\"");
  EXPECT_EQ(Quote("\xff"), R"("\xff")");
  EXPECT_EQ(Quote("\xe2\x80\x8b"), R"("\u200b")");
}

TEST(TextForm, DoubleDefaultForm) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {{100000, "100000"},       {1e6, "1e+06"},   {1234567, "1.234567e+06"},
               {1.5e-5, "1.5e-05"},      {0.0001, "0.0001"}, {3, "3"},
               {-0.5, "-0.5"},           {1e100, "1e+100"}, {INFINITY, "+Inf"}};
  for (const auto& c : cases) EXPECT_EQ(FormatDouble(c.value), c.text) << c.value;
  EXPECT_EQ(FormatDouble(NAN), "NaN");
}

TEST(TextForm, JsonValuesInTheirDefaultForms) {
  // Objects print as map[...] with sorted keys, arrays print space-separated, null prints as
  // <nil>, and strings print unquoted.
  EXPECT_EQ(FormatJsonValue(boost::json::parse(R"({"lon":1e6,"a":[true,null,"x y"],"lat":{}})")),
            "map[a:[true <nil> x y] lat:map[] lon:1e+06]");
  EXPECT_EQ(FormatJsonValue(boost::json::parse("[-2, 0.5]")), "[-2 0.5]");
}

TEST(TextForm, Durations) {
  // A zero duration is "0s". Durations under a second use the largest fitting unit with a
  // fraction, and whole minutes keep "0s".
  EXPECT_EQ(FormatDuration(0), "0s");
  EXPECT_EQ(FormatDuration(350'000), "350µs");
  EXPECT_EQ(FormatDuration(1'500'000), "1.5ms");
  EXPECT_EQ(FormatDuration(3'723'500'000'000), "1h2m3.5s");
  EXPECT_EQ(FormatDuration(60'000'000'000), "1m0s");
  EXPECT_EQ(FormatDuration(-42), "-42ns");
}

}  // namespace
}  // namespace nimbo
