/*
 * Parses and formats date-times by walking a layout chunk by chunk with NextLayoutChunk, where
 * each chunk is literal prefix text, one element and the remaining suffix. Parsing matches each
 * prefix literally and fills a Parsed record element by element. It then applies AM/PM, checks the
 * day against the month and year, and converts the civil time and any offset into an Instant.
 * ParseWithLayout turns a ParseFailure into a message, while TryParseWithLayout skips that step.
 * FormatWithLayout turns the instant's local time back into civil fields and writes each element.
 */
#include "analysis/datetime/layout.h"

#include <fmt/core.h>

#include <array>
#include <cstdlib>
#include <optional>

#include "analysis/datetime/layout_chunks.h"
#include "util/text_form.h"

namespace nimbo::analysis::datetime {
namespace {

constexpr std::array<std::string_view, 12> kLongMonths = {
    "January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November",
    "December"};
constexpr std::array<std::string_view, 7> kLongDays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                       "Thursday", "Friday", "Saturday"};

// The Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
bool isLeap(int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int daysIn(int month, int64_t year) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // month must be 1 to 12; for example, daysIn(2, 2024) is 29 and daysIn(2, 2023) is 28.
  return month == 2 && isLeap(year) ? 29 : kDays[month - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t daysFromCivil(int64_t y, int m, int d) {
  // Counts years from March so the leap day falls at the end of the year. January and February
  // become months 10 and 11 of the previous year: for m = 1, (153*10+2)/5 gives 306 days after
  // March 1.
  y -= m <= 2;
  // Integer division truncates toward zero, so negative years are shifted by 399 to get floor
  // division; yoe then lies in 0..399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // Subtracting 719468 makes 1970-01-01 zero. For that date y is 1969, era is 4, yoe is 369, doy
  // is 306 and doe is 135080, and 4*146097+135080 is 719468.
  return era * 146097 + doe - 719468;
}

struct Civil {
  int64_t year;
  int month, day, hour, minute, second, weekday;  // weekday 0 = Sunday
};

Civil civilFromSeconds(int64_t seconds) {
  // Both / and % truncate, so negative times are corrected: -1 second gives days 0 and rem -1,
  // which becomes days -1 and rem 86399, that is 23:59:59 the day before.
  int64_t days = seconds / 86400;
  int64_t rem = seconds % 86400;
  if (rem < 0) rem += 86400, --days;
  // Inverse of daysFromCivil: it shifts back to the March-based era count, then recovers the year
  // of the era, the day of the year and the month.
  const int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Removes the era's leap days before dividing by 365, giving the year of the era, 0..399.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  // Maps the March-based month back: mp 0 is March, and mp 10 and 11 are January and February.
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February belong to the calendar year after the March-based one.
  const int64_t year = yoe + era * 400 + (month <= 2);
  // days % 7 is negative before 1970, so adding 11 keeps the sum non-negative: days -1 gives 10 %
  // 7 = 3.
  const int weekday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  return Civil{year, month, day, static_cast<int>(rem / 3600), static_cast<int>(rem / 60 % 60),
               static_cast<int>(rem % 60), weekday};
}

bool isDigit(std::string_view s, size_t i) { return i < s.size() && s[i] >= '0' && s[i] <= '9'; }

// One or two digits, or exactly two when `fixed`.
bool getNum(std::string_view& value, bool fixed, int& out) {
  // Reads two digits whenever two are present, even for a one-or-two digit field: "75" reads 75,
  // and "7:" reads 7 unless fixed is set, in which case it fails.
  if (!isDigit(value, 0)) return false;
  if (!isDigit(value, 1)) {
    if (fixed) return false;
    out = value[0] - '0';
    value.remove_prefix(1);
    return true;
  }
  out = (value[0] - '0') * 10 + (value[1] - '0');
  value.remove_prefix(2);
  return true;
}

// Case-insensitive only for ASCII letters; every other byte must match exactly.
bool equalFoldAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x += 'a' - 'A';
    if (y >= 'A' && y <= 'Z') y += 'a' - 'A';
    if (x != y) return false;
  }
  return true;
}

// Index of the name (or its first three letters when `shortForm`) that
// begins `value`, consuming it; -1 when none does.
template <size_t N>
int lookupName(std::string_view& value, const std::array<std::string_view, N>& names, bool shortForm) {
  // The first matching name wins. In short form only three letters are compared, so "jun" matches
  // June at index 5, and any text after those letters is left in value.
  for (size_t i = 0; i < N; ++i) {
    const std::string_view name = shortForm ? names[i].substr(0, 3) : names[i];
    if (value.size() >= name.size() && equalFoldAscii(value.substr(0, name.size()), name)) {
      value.remove_prefix(name.size());
      return static_cast<int>(i);
    }
  }
  return -1;
}

// Digits after a '.' (value starts at the '.'), `count` characters in all;
// digits past the ninth are read but do not add precision.
int32_t parseNanos(std::string_view digits) {
  // Scales up to nine digits to nanoseconds: "5" gives 500000000, and "1234567891" gives 123456789
  // with the tenth digit ignored.
  int64_t nanos = 0;
  int scale = 9;
  for (char c : digits) {
    if (scale == 0) break;
    nanos = nanos * 10 + (c - '0');
    --scale;
  }
  while (scale-- > 0) nanos *= 10;
  return static_cast<int32_t>(nanos);
}

// A zone abbreviation: three to five upper-case letters.
size_t zoneAbbreviationLength(std::string_view value) {
  // Counts at most five upper-case letters, and fewer than three counts as no abbreviation: "PST"
  // gives 3, "ABCDEF" gives 5 and leaves the "F", and "Z" gives 0.
  size_t n = 0;
  while (n < value.size() && n < 5 && value[n] >= 'A' && value[n] <= 'Z') ++n;
  return n >= 3 ? n : 0;
}

// Every field the layout does not set keeps these defaults: year 0, January 1, midnight, no
// offset.
struct Parsed {
  int64_t year = 0;
  int month = 1, day = 1, hour = 0, minute = 0, second = 0;
  int32_t nanos = 0;
  bool pmSet = false, amSet = false;
  bool utc = false;
  bool hasOffset = false;
  int offsetSeconds = 0;
  std::string zoneName;
};

// Parses an offset element; `colon`, `minutes` give its shape.
bool parseOffset(std::string_view& value, bool colon, bool minutes, Parsed& p) {
  // The text needed for each shape: "+hh:mm" is 6 bytes, "+hhmm" is 5 and "+hh" is 3.
  const size_t need = minutes ? (colon ? 6 : 5) : 3;
  if (value.size() < need || (value[0] != '+' && value[0] != '-')) return false;
  if (colon && value[3] != ':') return false;
  std::string_view hh = value.substr(1, 2);
  std::string_view mm = minutes ? value.substr(colon ? 4 : 3, 2) : std::string_view("00");
  int hours = 0, mins = 0;
  // Hours up to 24 are accepted. getNum works on the copies hh and mm, so value is consumed only
  // after every check passes.
  if (!getNum(hh, true, hours) || !getNum(mm, true, mins) || hours > 24 || mins > 59) return false;
  p.hasOffset = true;
  // For example, "-05:30" gives (5*60+30)*60*-1 = -19800 seconds.
  p.offsetSeconds = (hours * 60 + mins) * 60 * (value[0] == '-' ? -1 : 1);
  value.remove_prefix(need);
  return true;
}

// Returns false when the text lacks the element's shape. A value of the right shape that is out of
// range is still consumed and returns true, but sets rangeError, which the caller reports as a
// range failure instead.
bool parseElement(const LayoutChunk& chunk, std::string_view& value, Parsed& p, std::string_view& rangeError) {
  switch (chunk.element) {
    case LayoutElement::LongYear: {
      if (value.size() < 4) return false;
      for (int i = 0; i < 4; ++i) {
        if (!isDigit(value, i)) return false;
      }
      // All four characters were checked to be digits, so atoi never sees a sign.
      p.year = std::atoi(std::string(value.substr(0, 4)).c_str());
      value.remove_prefix(4);
      return true;
    }
    case LayoutElement::Year: {
      int yy = 0;
      if (!getNum(value, true, yy)) return false;
      // The two-digit year pivots at 69: 69..99 become 1969..1999, and 00..68 become 2000..2068.
      p.year = yy >= 69 ? 1900 + yy : 2000 + yy;
      return true;
    }
    case LayoutElement::LongMonth:
    case LayoutElement::Month: {
      // Month matches the three-letter form and LongMonth the full name, ignoring ASCII case.
      const int month = lookupName(value, kLongMonths, chunk.element == LayoutElement::Month);
      if (month < 0) return false;
      p.month = month + 1;
      return true;
    }
    case LayoutElement::NumMonth:
    case LayoutElement::ZeroMonth:
      // p.month is stored even when out of range; the range error set here stops parsing before
      // daysIn could index with it.
      if (!getNum(value, chunk.element == LayoutElement::ZeroMonth, p.month)) return false;
      if (p.month < 1 || p.month > 12) rangeError = "month";
      return true;
    case LayoutElement::LongWeekDay:
    case LayoutElement::WeekDay:
      // Read and checked as a name, but the date decides the weekday.
      return lookupName(value, kLongDays, chunk.element == LayoutElement::WeekDay) >= 0;
    case LayoutElement::UnderDay:
      // UnderDay allows one leading space, so a space-padded " 7" reads as day 7.
      if (!value.empty() && value[0] == ' ') value.remove_prefix(1);
      [[fallthrough]];
    case LayoutElement::Day:
    case LayoutElement::ZeroDay:
      if (!getNum(value, chunk.element == LayoutElement::ZeroDay, p.day)) return false;
      return true;  // checked against the month once both are known
    case LayoutElement::Hour:
      // Hour reads one or two digits, so both "7" and "07" are accepted.
      if (!getNum(value, false, p.hour)) return false;
      if (p.hour > 23) rangeError = "hour";
      return true;
    case LayoutElement::Hour12:
    case LayoutElement::ZeroHour12:
      if (!getNum(value, chunk.element == LayoutElement::ZeroHour12, p.hour)) return false;
      // Hour12 accepts 0 and rejects only values above 12.
      if (p.hour > 12) rangeError = "hour";
      return true;
    case LayoutElement::Minute:
    case LayoutElement::ZeroMinute:
      if (!getNum(value, chunk.element == LayoutElement::ZeroMinute, p.minute)) return false;
      if (p.minute > 59) rangeError = "minute";
      return true;
    case LayoutElement::Second:
    case LayoutElement::ZeroSecond: {
      if (!getNum(value, chunk.element == LayoutElement::ZeroSecond, p.second)) return false;
      if (p.second > 59) rangeError = "second";
      // A fraction right after the seconds is accepted even when the
      // layout does not ask for one here.
      const LayoutChunk next = NextLayoutChunk(chunk.suffix);
      // When the layout's next chunk is a fraction with no literal text before it, that element
      // reads the digits instead. Otherwise a fraction is read here: "10:00:00.25" sets nanos to
      // 250000000.
      const bool layoutHasFraction =
          next.prefix.empty() &&
          (next.element == LayoutElement::FracSecond0 || next.element == LayoutElement::FracSecond9);
      // n ends one past the last digit, so every digit is consumed, but only the first nine add
      // precision.
      if (!layoutHasFraction && value.size() >= 2 && value[0] == '.' && isDigit(value, 1)) {
        size_t n = 2;
        while (isDigit(value, n)) ++n;
        p.nanos = parseNanos(value.substr(1, n - 1));
        value.remove_prefix(n);
      }
      return true;
    }
    case LayoutElement::PM:
    case LayoutElement::pm: {
      const bool upper = chunk.element == LayoutElement::PM;
      if (value.size() < 2) return false;
      const std::string_view ampm = value.substr(0, 2);
      // Unlike month and day names, AM/PM must match the element's case exactly.
      if (ampm == (upper ? "PM" : "pm")) p.pmSet = true;
      else if (ampm == (upper ? "AM" : "am")) p.amSet = true;
      else return false;
      value.remove_prefix(2);
      return true;
    }
    case LayoutElement::ISO8601TZ:
    case LayoutElement::ISO8601ColonTZ:
    case LayoutElement::ISO8601ShortTZ:
      // 'Z' marks UTC, but hasOffset stays false, so the instant is built as one with no offset.
      if (!value.empty() && value[0] == 'Z') {
        value.remove_prefix(1);
        p.utc = true;
        return true;
      }
      return parseOffset(value, chunk.element == LayoutElement::ISO8601ColonTZ,
                         chunk.element != LayoutElement::ISO8601ShortTZ, p);
    case LayoutElement::NumTZ:
    case LayoutElement::NumColonTZ:
    case LayoutElement::NumShortTZ:
      return parseOffset(value, chunk.element == LayoutElement::NumColonTZ,
                         chunk.element != LayoutElement::NumShortTZ, p);
    case LayoutElement::TZ: {
      // "UTC" is checked before the general abbreviation rule. It leaves zoneName empty, so the
      // result's zone becomes "UTC".
      if (value.starts_with("UTC")) {
        value.remove_prefix(3);
        p.utc = true;
        return true;
      }
      const size_t n = zoneAbbreviationLength(value);
      if (n == 0) return false;
      // The abbreviation is only recorded and adds no offset: unless an offset element is also
      // parsed, the time is taken as UTC.
      p.zoneName = std::string(value.substr(0, n));
      value.remove_prefix(n);
      return true;
    }
    case LayoutElement::FracSecond0: {
      // Needs exactly fracDigits digits after the '.'; with three, ".123" parses but ".12" fails.
      const size_t n = 1 + chunk.fracDigits;
      if (value.size() < n || value[0] != '.') return false;
      for (size_t i = 1; i < n; ++i) {
        if (!isDigit(value, i)) return false;
      }
      p.nanos = parseNanos(value.substr(1, n - 1));
      value.remove_prefix(n);
      return true;
    }
    case LayoutElement::FracSecond9: {
      // Optional, up to as many digits as the layout has nines.
      if (value.size() < 2 || value[0] != '.' || !isDigit(value, 1)) return true;
      // At most fracDigits digits are read; any further digits stay in value and fail the next
      // prefix or the end-of-layout check.
      size_t n = 1;
      while (n <= static_cast<size_t>(chunk.fracDigits) && isDigit(value, n)) ++n;
      p.nanos = parseNanos(value.substr(1, n - 1));
      value.remove_prefix(n);
      return true;
    }
    // Never reached in parsing, because parseLayout stops at the None chunk before calling this.
    case LayoutElement::None: return true;
  }
  // Reached only for a value outside the listed enumerators.
  return false;
}

Error parseError(std::string_view layout, std::string_view value, std::string_view element,
                 std::string_view rest) {
  // Produces, for example: parsing time "v" as "layout": cannot parse "rest" as "element", with
  // each part quoted by Quote.
  return Error(fmt::format("parsing time {} as {}: cannot parse {} as {}", Quote(value), Quote(layout),
                           Quote(rest), Quote(element)));
}

void appendInt(std::string& out, int64_t v, int width, char pad = '0') {
  // A negative value is written as its sign, then the zero-padded magnitude: -5 with width 4 gives
  // "-0005". A width of 0 adds no padding.
  if (v < 0) {
    out += '-';
    v = -v;
  }
  std::string digits = std::to_string(v);
  if (static_cast<int>(digits.size()) < width) out.append(width - digits.size(), pad);
  out += digits;
}

void appendOffset(std::string& out, int offsetSeconds, bool colon, bool minutes) {
  // The offset is cut to whole minutes: -19800 gives -330 minutes, written "-05:30", "-0530" or
  // "-05" depending on colon and minutes.
  int zone = offsetSeconds / 60;
  out += zone < 0 ? '-' : '+';
  if (zone < 0) zone = -zone;
  appendInt(out, zone / 60, 2);
  if (!minutes) return;
  if (colon) out += ':';
  appendInt(out, zone % 60, 2);
}

}  // namespace

namespace {

// Why a value did not match, kept as views into the inputs so that callers
// that only need success or failure pay nothing for a message.
struct ParseFailure {
  // Each kind matches one message in ParseWithLayout; kDay needs no data.
  enum class Kind { kElement, kExtraText, kRange, kDay } kind = Kind::kElement;
  std::string_view element;  // kElement: what was expected
  std::string_view rest;     // kElement, kExtraText: the text left
  std::string_view range;    // kRange: which element
};

// The views stored in failure point into layout and value, so they stay valid only while the
// caller's strings do.
std::optional<Instant> parseLayout(std::string_view layout, std::string_view value, ParseFailure& failure) {
  Parsed p;
  std::string_view rangeError;
  for (;;) {
    const LayoutChunk chunk = NextLayoutChunk(layout);
    // A literal mismatch reports the prefix as what was expected, together with the remaining
    // value.
    if (!value.starts_with(chunk.prefix)) {
      failure = {ParseFailure::Kind::kElement, chunk.prefix, value, {}};
      return std::nullopt;
    }
    value.remove_prefix(chunk.prefix.size());
    // None ends the layout, so any value text left over is an error.
    if (chunk.element == LayoutElement::None) {
      if (!value.empty()) {
        failure = {ParseFailure::Kind::kExtraText, {}, value, {}};
        return std::nullopt;
      }
      break;
    }
    const std::string_view before = value;
    // The layout text between this chunk's prefix and suffix, reported as what was expected if the
    // element fails.
    const std::string_view elementText =
        layout.substr(chunk.prefix.size(), layout.size() - chunk.prefix.size() - chunk.suffix.size());
    if (!parseElement(chunk, value, p, rangeError)) {
      failure = {ParseFailure::Kind::kElement, elementText, before, {}};
      return std::nullopt;
    }
    // The range is checked after each element, so the first out-of-range field is the one
    // reported.
    if (!rangeError.empty()) {
      failure = {ParseFailure::Kind::kRange, {}, {}, rangeError};
      return std::nullopt;
    }
    layout = chunk.suffix;
  }
  // PM adds 12 to hours 0..11 and AM turns 12 into 0: "3 PM" gives 15 and "12 AM" gives 0. A
  // 24-hour value such as 15 with PM stays 15.
  if (p.pmSet && p.hour < 12) p.hour += 12;
  if (p.amSet && p.hour == 12) p.hour = 0;
  // The day is checked only now, when both month and year are known: February 29 passes in 2024
  // and fails in 2023.
  if (p.day < 1 || p.day > daysIn(p.month, p.year)) {
    failure = {ParseFailure::Kind::kDay, {}, {}, {}};
    return std::nullopt;
  }
  Instant instant;
  // Seconds since 1970 as if the wall-clock fields were UTC.
  const int64_t local = daysFromCivil(p.year, p.month, p.day) * 86400 + p.hour * 3600 + p.minute * 60 + p.second;
  instant.nanos = p.nanos;
  if (p.hasOffset) {
    // Subtracting the offset gives UTC: "10:00+02:00" becomes 08:00. The offset is kept so
    // formatting can reproduce the local time.
    instant.unixSeconds = local - p.offsetSeconds;
    instant.offsetSeconds = p.offsetSeconds;
    instant.zone = p.zoneName;
  } else {
    instant.unixSeconds = local;
    // Without an offset, the value is taken as UTC, named by the parsed abbreviation or by "UTC".
    instant.zone = p.zoneName.empty() ? "UTC" : p.zoneName;
  }
  return instant;
}

}  // namespace

Result<Instant> ParseWithLayout(std::string_view layout, std::string_view value) {
  ParseFailure failure;
  if (auto instant = parseLayout(layout, value, failure)) return std::move(*instant);
  switch (failure.kind) {
    case ParseFailure::Kind::kElement:
      return Fail(parseError(layout, value, failure.element, failure.rest));
    case ParseFailure::Kind::kExtraText:
      return Fail(Error(fmt::format("parsing time {}: extra text: {}", Quote(value), Quote(failure.rest))));
    case ParseFailure::Kind::kRange:
      return Fail(Error(fmt::format("parsing time {}: {} out of range", Quote(value), failure.range)));
    case ParseFailure::Kind::kDay:
      // kDay carries no data and is reported by the fallback message after the switch.
      break;
  }
  return Fail(Error(fmt::format("parsing time {}: day out of range", Quote(value))));
}

// For callers that need only success or failure: the ParseFailure is filled but no message is
// formatted.
std::optional<Instant> TryParseWithLayout(std::string_view layout, std::string_view value) {
  ParseFailure failure;
  return parseLayout(layout, value, failure);
}

std::string FormatWithLayout(const Instant& instant, std::string_view layout) {
  // Shifting by the stored offset makes the fields show the wall-clock time at that offset.
  const Civil c = civilFromSeconds(instant.unixSeconds + instant.offsetSeconds);
  std::string out;
  for (;;) {
    const LayoutChunk chunk = NextLayoutChunk(layout);
    out += chunk.prefix;
    switch (chunk.element) {
      case LayoutElement::None: return out;
      case LayoutElement::LongYear: appendInt(out, c.year, 4); break;
      // Adding 100 before the second % keeps the two-digit year in 0..99 for negative years.
      case LayoutElement::Year: appendInt(out, ((c.year % 100) + 100) % 100, 2); break;
      case LayoutElement::LongMonth: out += kLongMonths[c.month - 1]; break;
      case LayoutElement::Month: out += kLongMonths[c.month - 1].substr(0, 3); break;
      case LayoutElement::NumMonth: appendInt(out, c.month, 0); break;
      case LayoutElement::ZeroMonth: appendInt(out, c.month, 2); break;
      case LayoutElement::LongWeekDay: out += kLongDays[c.weekday]; break;
      case LayoutElement::WeekDay: out += kLongDays[c.weekday].substr(0, 3); break;
      case LayoutElement::Day: appendInt(out, c.day, 0); break;
      case LayoutElement::UnderDay: appendInt(out, c.day, 2, ' '); break;
      case LayoutElement::ZeroDay: appendInt(out, c.day, 2); break;
      case LayoutElement::Hour: appendInt(out, c.hour, 2); break;
      // Hours 0 and 12 both print as 12, and 13 prints as 1.
      case LayoutElement::Hour12: appendInt(out, c.hour % 12 == 0 ? 12 : c.hour % 12, 0); break;
      case LayoutElement::ZeroHour12: appendInt(out, c.hour % 12 == 0 ? 12 : c.hour % 12, 2); break;
      case LayoutElement::Minute: appendInt(out, c.minute, 0); break;
      case LayoutElement::ZeroMinute: appendInt(out, c.minute, 2); break;
      case LayoutElement::Second: appendInt(out, c.second, 0); break;
      case LayoutElement::ZeroSecond: appendInt(out, c.second, 2); break;
      case LayoutElement::PM: out += c.hour >= 12 ? "PM" : "AM"; break;
      case LayoutElement::pm: out += c.hour >= 12 ? "pm" : "am"; break;
      case LayoutElement::TZ:
        // The zone name takes precedence; with an empty zone the offset is written as "+hhmm".
        if (!instant.zone.empty()) out += instant.zone;
        else appendOffset(out, instant.offsetSeconds, false, true);
        break;
      case LayoutElement::ISO8601TZ:
      case LayoutElement::ISO8601ColonTZ:
      case LayoutElement::ISO8601ShortTZ:
        // Any zero offset prints as Z, whatever the zone name.
        if (instant.offsetSeconds == 0) {
          out += 'Z';
          break;
        }
        appendOffset(out, instant.offsetSeconds, chunk.element == LayoutElement::ISO8601ColonTZ,
                     chunk.element != LayoutElement::ISO8601ShortTZ);
        break;
      case LayoutElement::NumTZ:
      case LayoutElement::NumColonTZ:
      case LayoutElement::NumShortTZ:
        appendOffset(out, instant.offsetSeconds, chunk.element == LayoutElement::NumColonTZ,
                     chunk.element != LayoutElement::NumShortTZ);
        break;
      case LayoutElement::FracSecond0:
      case LayoutElement::FracSecond9: {
        // nanos is zero-padded to nine digits, then cut to fracDigits: 120000000 with three digits
        // gives "120". FracSecond9 trims that to "12", and for a zero fraction it prints nothing,
        // not even the dot.
        std::string digits = fmt::format("{:09d}", instant.nanos).substr(0, chunk.fracDigits);
        if (chunk.element == LayoutElement::FracSecond9) {
          while (!digits.empty() && digits.back() == '0') digits.pop_back();
          if (digits.empty()) break;
        }
        out += '.';
        out += digits;
        break;
      }
    }
    layout = chunk.suffix;
  }
}

}  // namespace nimbo::analysis::datetime
