/*
 * Tests conversion between sys_seconds and HTTP date text: formatting gives the fixed GMT form,
 * while parsing accepts three forms and refuses malformed text or impossible values.
 */
#include "explorer/http_date.h"

#include <gtest/gtest.h>

namespace nimbo::explorer {
namespace {

using std::chrono::seconds;
using std::chrono::sys_seconds;

constexpr sys_seconds kNov6_1994{seconds(784111777)};  // Sun, 06 Nov 1994 08:49:37 GMT

TEST(HttpDate, FormatsImfFixdate) {
  EXPECT_EQ(FormatHttpDate(kNov6_1994), "Sun, 06 Nov 1994 08:49:37 GMT");
  EXPECT_EQ(FormatHttpDate(sys_seconds{}), "Thu, 01 Jan 1970 00:00:00 GMT");
}

TEST(HttpDate, ParsesTheThreeForms) {
  EXPECT_EQ(ParseHttpDate("Sun, 06 Nov 1994 08:49:37 GMT"), kNov6_1994);
  // The two-digit year 94 is read as 1994, and the long weekday name is accepted.
  EXPECT_EQ(ParseHttpDate("Sunday, 06-Nov-94 08:49:37 GMT"), kNov6_1994);
  EXPECT_EQ(ParseHttpDate("Sun Nov  6 08:49:37 1994"), kNov6_1994);
  EXPECT_EQ(ParseHttpDate("Wed, 17 Dec 2025 10:11:12 GMT"), sys_seconds{seconds(1765966272)});
}

TEST(HttpDate, RejectsMalformedAndImpossibleDates) {
  // Refused: any zone other than GMT, a missing zone, a day past the month's end, hour 24, a
  // signed field, and a one-digit day in the fixed form.
  for (std::string_view text : {"", "yesterday", "Sun, 06 Nov 1994 08:49:37 UTC", "Sun, 06 Nov 1994 08:49:37",
                                "Sun, 31 Feb 1994 08:49:37 GMT", "Sun, 06 Nov 1994 24:00:00 GMT",
                                "Sun, 06 Nov 1994 -8:49:37 GMT", "Sun, 6 Nov 1994 08:49:37 GMT"}) {
    EXPECT_FALSE(ParseHttpDate(text)) << text;
  }
}

}  // namespace
}  // namespace nimbo::explorer
