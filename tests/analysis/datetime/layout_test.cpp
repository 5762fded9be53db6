/*
 * Checks date-time parsing and formatting with layouts written in the reference values 2006, 01,
 * 02, 15, 04, 05 and -0700, both through parsers resolved from a component cache and through
 * ParseWithLayout and FormatWithLayout directly. Every result is an Instant holding UTC seconds
 * since the epoch, nanoseconds, the offset in seconds and a zone name. A registered parser reports
 * one generic message when no layout fits, while ParseWithLayout names the value and the element
 * it could not match.
 */
#include "analysis/datetime/layout.h"

#include <gtest/gtest.h>

#include <mutex>

#include "analysis/date_time_parser.h"
#include "analysis/datetime/layouts_parser.h"
#include "registry/cache.h"

namespace nimbo::analysis::datetime {
namespace {

// Seconds since the epoch of a UTC wall-clock time.
constexpr int64_t k20010203T040506 = 981173106;

class DateTimeParserTest : public ::testing::Test {
 protected:
  // Parser types are process-wide registrations, so the static once_flag runs them once even
  // though SetUp runs before every test.
  void SetUp() override {
    static std::once_flag once;
    std::call_once(once, RegisterDateTimeParsers);
  }
  registry::Cache cache_;
};

TEST_F(DateTimeParserTest, DateTimeOptionalAcceptsItsFiveForms) {
  auto parser = cache_.Named<analysis::DateTimeParser>("dateTimeOptional");
  ASSERT_TRUE(parser);
  // unixSeconds is always the UTC moment, and the written offset is kept apart in offset:
  // 04:05:06+02:00 is 02:05:06 UTC, 7200 seconds earlier, and -07:30 adds 27000 seconds (7.5 h). A
  // date alone gives midnight, 981158400.
  const struct {
    std::string_view text;
    int64_t seconds;
    int32_t nanos;
    int32_t offset;
  } cases[] = {
      {"2001-02-03", 981158400, 0, 0},
      {"2001-02-03 04:05:06", k20010203T040506, 0, 0},
      {"2001-02-03T04:05:06", k20010203T040506, 0, 0},
      {"2001-02-03T04:05:06Z", k20010203T040506, 0, 0},
      {"2001-02-03T04:05:06.123+02:00", k20010203T040506 - 7200, 123000000, 7200},
      {"2001-02-03T04:05:06.5-07:30", k20010203T040506 + 27000, 500000000, -27000},
      {"2001-02-03 04:05:06.25", k20010203T040506, 250000000, 0},
      {"2001-02-03T04:05:06.123456789Z", k20010203T040506, 123456789, 0},
  };
  for (const auto& c : cases) {
    auto instant = (*parser)->ParseDateTime(c.text);
    ASSERT_TRUE(instant) << c.text;
    EXPECT_EQ(instant->unixSeconds, c.seconds) << c.text;
    EXPECT_EQ(instant->nanos, c.nanos) << c.text;
    EXPECT_EQ(instant->offsetSeconds, c.offset) << c.text;
  }
  // Rejected forms: one-digit fields, another field order, an impossible day, hour 24, a dangling
  // separator or trailing space, empty text, a one-digit offset hour, and leading text.
  for (std::string_view bad : {"2001-2-3", "03/02/2001", "2001-02-30", "2001-02-03T24:00:00", "2001-02-03T",
                               "2001-02-03 04:05:06 ", "", "2001-02-03T04:05:06+2:00", "x2001-02-03"}) {
    auto instant = (*parser)->ParseDateTime(bad);
    ASSERT_FALSE(instant) << bad;
    // Every failure, whatever its cause, gives this same message.
    EXPECT_EQ(instant.error().message(), "unable to parse datetime with any of the layouts") << bad;
  }
}

TEST_F(DateTimeParserTest, FlexibleFormatTriesItsLayoutsInOrder) {
  // The layouts array mixes in the number 7, and the definition still succeeds. "02/01/2006" reads
  // the day first, so "03/02/2001" is 3 February (981158400), and "2001" fits only "2006", which
  // gives 1 January 2001 (978307200).
  auto parser = cache_.Define<analysis::DateTimeParser>("f", {{"type", "flexiblefmt"}, {"layouts", {"02/01/2006", 7, "2006"}}});
  ASSERT_TRUE(parser) << parser.error().message();
  auto dmy = (*parser)->ParseDateTime("03/02/2001");
  ASSERT_TRUE(dmy);
  EXPECT_EQ(dmy->unixSeconds, 981158400);
  auto year = (*parser)->ParseDateTime("2001");
  ASSERT_TRUE(year);
  EXPECT_EQ(year->unixSeconds, 978307200);

  // An empty layouts array is accepted but parses nothing; only a missing layouts key fails the
  // definition.
  auto empty = cache_.Define<analysis::DateTimeParser>("e", {{"type", "flexiblefmt"}, {"layouts", boost::json::array{}}});
  ASSERT_TRUE(empty);
  EXPECT_FALSE((*empty)->ParseDateTime("2001"));
  auto missing = cache_.Define<analysis::DateTimeParser>("m", {{"type", "flexiblefmt"}});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "error building date time parser: must specify layouts");
}

TEST(LayoutTest, Elements) {
  const struct {
    std::string_view layout;
    std::string_view value;
    int64_t seconds;
    // These defaults let most rows give only the seconds; rows with a numeric offset expect an
    // empty zone. Worked values: "69" under "06" is 1969, 365 days before the epoch (-31536000),
    // and "12:05am" is 00:05, 300 seconds after midnight.
    int32_t nanos = 0;
    int32_t offset = 0;
    std::string_view zone = "UTC";
  } cases[] = {
      {"Jan 2, 06", "Feb 3, 01", 981158400},
      {"January _2 2006", "february  3 2001", 981158400},
      {"Mon Jan 2 2006", "Sat Feb 3 2001", 981158400},
      {"Monday 2.1.2006", "Saturday 3.2.2001", 981158400},
      {"06", "69", -31536000},
      {"3:04PM 2006-01-02", "4:05AM 2001-02-03", 981173100},
      {"03:04pm 2006-01-02", "12:05am 2001-02-03", 981158700},
      {"3:4:5 pm 2006-01-02", "4:5:6 pm 2001-02-03", k20010203T040506 + 12 * 3600},
      {"15:04:05.000 2006-01-02", "04:05:06.120 2001-02-03", k20010203T040506, 120000000},
      {"15:04:05.999 2006-01-02", "04:05:06.1 2001-02-03", k20010203T040506, 100000000},
      {"15:04:05.999 2006-01-02", "04:05:06 2001-02-03", k20010203T040506},
      {"2006-01-02 15:04:05 -0700", "2001-02-03 04:05:06 +0100", k20010203T040506 - 3600, 0, 3600, ""},
      {"2006-01-02 15:04:05 -07", "2001-02-03 04:05:06 -02", k20010203T040506 + 7200, 0, -7200, ""},
      {"2006-01-02 15:04:05 Z0700", "2001-02-03 04:05:06 Z", k20010203T040506},
      {"2006-01-02 15:04:05 Z07", "2001-02-03 04:05:06 +03", k20010203T040506 - 10800, 0, 10800, ""},
      {"2006-01-02 15:04:05 MST", "2001-02-03 04:05:06 UTC", k20010203T040506},
      {"2006-01-02 15:04:05 MST", "2001-02-03 04:05:06 PST", k20010203T040506, 0, 0, "PST"},
      {"15:04", "04:05", -62167204500},  // year 0, January 1
      {"2006-01-02", "2000-02-29", 951782400},
  };
  // The failure messages carry layout and value, because the rows share one loop.
  for (const auto& c : cases) {
    auto instant = ParseWithLayout(c.layout, c.value);
    ASSERT_TRUE(instant) << c.layout << " / " << c.value << ": " << instant.error().message();
    EXPECT_EQ(instant->unixSeconds, c.seconds) << c.layout << " / " << c.value;
    EXPECT_EQ(instant->nanos, c.nanos) << c.layout;
    EXPECT_EQ(instant->offsetSeconds, c.offset) << c.layout;
    EXPECT_EQ(instant->zone, c.zone) << c.layout;
  }
}

TEST(LayoutTest, Rejections) {
  const struct {
    std::string_view layout;
    std::string_view value;
  } cases[] = {
      {"2006-01-02", "2001-02-3"},           // "02" needs two digits
      {"2006-01-02", "2001-13-03"},          // month out of range
      {"2006-01-02", "2001-02-29"},          // not a leap year
      {"15:04:05.000", "04:05:06.12"},       // exactly three digits
      {"15:04:05.99", "04:05:06.123"},       // at most two digits
      {"3:04PM", "4:05XM"},
      {"Jan", "Foo"},
      {"2006", "20a1"},
      {"2006-01-02 -07:00", "2001-02-03 +0100"},
      {"MST", "pst"},
  };
  // Each row breaks a different rule of one element, for example width, range, calendar, fraction
  // length, case or offset form.
  for (const auto& c : cases) EXPECT_FALSE(ParseWithLayout(c.layout, c.value)) << c.layout << " / " << c.value;
  auto error = ParseWithLayout("2006-01-02", "2001-02-3");
  ASSERT_FALSE(error);
  // The message quotes the whole value and layout, then the unmatched rest "3" and the layout
  // element "02" it failed against.
  EXPECT_EQ(error.error().message(), R"(parsing time "2001-02-3" as "2006-01-02": cannot parse "3" as "02")");
}

TEST(LayoutTest, Formatting) {
  Instant utc{.unixSeconds = k20010203T040506, .nanos = 120000000, .offsetSeconds = 0, .zone = "UTC"};
  Instant plusTwo{.unixSeconds = k20010203T040506, .nanos = 0, .offsetSeconds = 7200, .zone = ""};
  // The Nano layout drops trailing zeros of the fraction, so 120000000 ns prints ".12", and a zero
  // fraction is left out completely.
  EXPECT_EQ(FormatWithLayout(utc, kRFC3339), "2001-02-03T04:05:06Z");
  EXPECT_EQ(FormatWithLayout(utc, kRFC3339Nano), "2001-02-03T04:05:06.12Z");
  EXPECT_EQ(FormatWithLayout(plusTwo, kRFC3339Nano), "2001-02-03T06:05:06+02:00");
  EXPECT_EQ(FormatWithLayout(utc, "Monday, January _2 06 3:04:05.000 PM MST"),
            "Saturday, February  3 01 4:05:06.120 AM UTC");
  // Fields print in local time, 04:05:06 UTC plus two hours; with an empty zone name, the MST
  // element prints the numeric offset.
  EXPECT_EQ(FormatWithLayout(plusTwo, "Mon Jan 2 15:4:5 -0700 -07 MST"), "Sat Feb 3 06:5:6 +0200 +02 +0200");
  Instant before1970{.unixSeconds = -1, .nanos = 0, .offsetSeconds = 0, .zone = "UTC"};
  EXPECT_EQ(FormatWithLayout(before1970, kRFC3339), "1969-12-31T23:59:59Z");
  // Formatting and parsing agree.
  auto back = ParseWithLayout(kRFC3339Nano, FormatWithLayout(plusTwo, kRFC3339Nano));
  ASSERT_TRUE(back);
  // The round trip is checked with SameMoment, not field by field.
  EXPECT_TRUE(back->SameMoment(plusTwo));
}

}  // namespace
}  // namespace nimbo::analysis::datetime
