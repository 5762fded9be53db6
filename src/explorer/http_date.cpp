/*
 * Formats times as IMF-fixdate and parses the three HTTP date forms (IMF-fixdate, RFC 850,
 * asctime) with a small Scanner that each form drives field by field; ParseHttpDate tries the
 * forms in turn, then checks the calendar values.
 */
#include "explorer/http_date.h"

#include <fmt/format.h>

#include <array>
#include <charconv>

namespace nimbo::explorer {
namespace {

using namespace std::chrono;

constexpr std::array<std::string_view, 7> kDays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 7> kLongDays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                       "Thursday", "Friday", "Saturday"};
constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// A cursor over the date text; every reader consumes exactly what it
// matched or fails.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : rest_(text) {}

  bool Literal(std::string_view s) {
    if (!rest_.starts_with(s)) return false;
    rest_.remove_prefix(s.size());
    return true;
  }
  // Exactly `digits` decimal digits.
  bool Number(int digits, int& value) {
    // The minus check stops from_chars from accepting a sign; from_chars also stops at the first
    // non-digit, so "1a" fails the end test.
    if (rest_.size() < static_cast<size_t>(digits) || rest_.front() == '-') return false;
    auto [end, ec] = std::from_chars(rest_.data(), rest_.data() + digits, value);
    if (ec != std::errc() || end != rest_.data() + digits) return false;
    rest_.remove_prefix(digits);
    return true;
  }
  template <size_t N>
  bool OneOf(const std::array<std::string_view, N>& names, int& index) {
    for (size_t i = 0; i < N; ++i) {
      // The first name that prefixes the text is consumed; no table has one name prefixing
      // another, so the order never changes the result.
      if (Literal(names[i])) {
        index = static_cast<int>(i);
        return true;
      }
    }
    return false;
  }
  bool Done() const { return rest_.empty(); }

 private:
  std::string_view rest_;
};

struct Fields {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

bool clock(Scanner& s, Fields& f) {
  return s.Number(2, f.hour) && s.Literal(":") && s.Number(2, f.minute) && s.Literal(":") &&
         s.Number(2, f.second);
}

bool imfFixdate(std::string_view text, Fields& f) {
  Scanner s(text);
  int weekday;
  // The weekday name must be valid but is not compared with the date.
  return s.OneOf(kDays, weekday) && s.Literal(", ") && s.Number(2, f.day) && s.Literal(" ") &&
         s.OneOf(kMonths, f.month) && s.Literal(" ") && s.Number(4, f.year) && s.Literal(" ") &&
         clock(s, f) && s.Literal(" GMT") && s.Done();
}

bool rfc850(std::string_view text, Fields& f) {
  Scanner s(text);
  int weekday;
  if (!(s.OneOf(kLongDays, weekday) && s.Literal(", ") && s.Number(2, f.day) && s.Literal("-") &&
        s.OneOf(kMonths, f.month) && s.Literal("-") && s.Number(2, f.year) && s.Literal(" ") &&
        clock(s, f) && s.Literal(" GMT") && s.Done())) {
    return false;
  }
  // Two-digit years: 69 and later are the 1900s, as the C library reads them.
  f.year += f.year >= 69 ? 1900 : 2000;
  return true;
}

bool asctime(std::string_view text, Fields& f) {
  Scanner s(text);
  int weekday;
  if (!(s.OneOf(kDays, weekday) && s.Literal(" ") && s.OneOf(kMonths, f.month) && s.Literal(" "))) {
    return false;
  }
  // asctime pads a one-digit day with a space: "Nov  6" reads the second blank and then one digit,
  // while "Nov 16" reads two digits.
  if (!(s.Literal(" ") ? s.Number(1, f.day) : s.Number(2, f.day))) return false;
  return s.Literal(" ") && clock(s, f) && s.Literal(" ") && s.Number(4, f.year) && s.Done();
}

}  // namespace

std::string FormatHttpDate(sys_seconds time) {
  // floor rounds toward negative infinity, so times before 1970 get the right day; the remainder
  // is the time of day.
  const auto day = floor<days>(time);
  const year_month_day ymd(day);
  const hh_mm_ss<seconds> hms(time - day);
  const weekday wd(day);
  // c_encoding numbers Sunday as 0, matching kDays; months are 1-based, hence the minus one.
  return fmt::format("{}, {:02} {} {:04} {:02}:{:02}:{:02} GMT", kDays[wd.c_encoding()],
                     static_cast<unsigned>(ymd.day()), kMonths[static_cast<unsigned>(ymd.month()) - 1],
                     static_cast<int>(ymd.year()), hms.hours().count(), hms.minutes().count(),
                     hms.seconds().count());
}

std::optional<sys_seconds> ParseHttpDate(std::string_view text) {
  Fields f;
  if (!imfFixdate(text, f) && !rfc850(text, f) && !asctime(text, f)) return std::nullopt;
  // The parsers store the month as a 0-based table index, so one is added.
  const year_month_day ymd{year(f.year), month(static_cast<unsigned>(f.month + 1)),
                           day(static_cast<unsigned>(f.day))};
  // ok() rejects impossible days such as Feb 30; the clock fields are bounded here, so a seconds
  // value of 60 is refused.
  if (!ymd.ok() || f.hour > 23 || f.minute > 59 || f.second > 59) return std::nullopt;
  // Every form is GMT, so the sum is the UTC instant directly.
  return sys_days(ymd) + hours(f.hour) + minutes(f.minute) + seconds(f.second);
}

}  // namespace nimbo::explorer
