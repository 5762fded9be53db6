/*
 * Parses duration strings made of number-and-unit parts, such as "1h30m" or "-1.5s", into
 * nanoseconds. Each part is an integer, an optional fraction and a unit name. Parts are summed
 * unsigned and capped at 2^63, and the sign is applied at the end, so a negative total may reach
 * exactly -2^63 while a positive one must stay below it.
 */
#include "util/duration.h"

#include <cstdint>
#include <optional>

#include "util/text_form.h"

namespace nimbo {
namespace {

// 2^63 nanoseconds, one past the largest int64 value.
constexpr uint64_t kOverflow = uint64_t{1} << 63;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::optional<uint64_t> unitNanos(std::string_view unit) {
  struct Unit {
    std::string_view name;
    uint64_t nanos;
  };
  static constexpr Unit kUnits[] = {
      {"ns", 1},
      {"us", 1'000},
      {"\u00b5s", 1'000},  // micro sign
      {"\u03bcs", 1'000},  // Greek mu
      {"ms", 1'000'000},
      {"s", 1'000'000'000},
      {"m", 60'000'000'000},
      {"h", 3'600'000'000'000},
  };
  for (const Unit& u : kUnits) {
    if (u.name == unit) return u.nanos;
  }
  return std::nullopt;
}

// Consumes leading digits of `s` into an integer; nullopt when it does not
// fit below 2^63.
std::optional<uint64_t> leadingInt(std::string_view& s) {
  uint64_t value = 0;
  size_t i = 0;
  for (; i < s.size() && isDigit(s[i]); ++i) {
    // Checking before the multiply keeps value * 10 from wrapping in uint64; the check after
    // adding the digit then rejects anything above 2^63.
    if (value > (kOverflow - 1) / 10) return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(s[i] - '0');
    if (value > kOverflow) return std::nullopt;
  }
  s.remove_prefix(i);
  return value;
}

// Consumes leading digits of `s` as a fraction: the digits that still fit
// (`value`) over `scale`; digits past that precision are consumed and
// dropped.
struct Fraction {
  uint64_t value = 0;
  double scale = 1;
};
Fraction leadingFraction(std::string_view& s) {
  Fraction f;
  bool overflow = false;
  size_t i = 0;
  for (; i < s.size() && isDigit(s[i]); ++i) {
    // Once precision runs out, the remaining digits are skipped rather than rejected, so a
    // fraction with thirty digits still parses and its tail is ignored.
    if (overflow) continue;
    if (f.value > (kOverflow - 1) / 10) {
      overflow = true;
      continue;
    }
    const uint64_t next = f.value * 10 + static_cast<uint64_t>(s[i] - '0');
    if (next > kOverflow) {
      overflow = true;
      continue;
    }
    f.value = next;
    f.scale *= 10;
  }
  s.remove_prefix(i);
  return f;
}

}  // namespace

Result<std::chrono::nanoseconds> ParseDuration(std::string_view text) {
  const auto invalid = [&] { return Fail("invalid duration " + Quote(text)); };
  std::string_view s = text;
  bool negative = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  // A bare "0", "-0" or "+0" needs no unit; "0s" takes the general path.
  if (s == "0") return std::chrono::nanoseconds(0);
  if (s.empty()) return invalid();

  uint64_t total = 0;
  while (!s.empty()) {
    if (!(s[0] == '.' || isDigit(s[0]))) return invalid();
    const size_t before = s.size();
    const std::optional<uint64_t> whole = leadingInt(s);
    if (!whole) return invalid();
    // Each side counts as present only if digits were consumed. ".5s" is valid with a whole part
    // of 0, but ".s" fails because neither side has digits.
    const bool hasWhole = s.size() != before;
    Fraction fraction;
    bool hasFraction = false;
    if (!s.empty() && s[0] == '.') {
      s.remove_prefix(1);
      const size_t afterDot = s.size();
      fraction = leadingFraction(s);
      hasFraction = s.size() != afterDot;
    }
    if (!hasWhole && !hasFraction) return invalid();

    size_t unitLength = 0;
    while (unitLength < s.size() && s[unitLength] != '.' && !isDigit(s[unitLength])) ++unitLength;
    if (unitLength == 0) return Fail("missing unit in duration " + Quote(text));
    const std::string_view unitName = s.substr(0, unitLength);
    s.remove_prefix(unitLength);
    const std::optional<uint64_t> unit = unitNanos(unitName);
    if (!unit) return Fail("unknown unit " + Quote(unitName) + " in duration " + Quote(text));

    if (*whole > kOverflow / *unit) return invalid();
    uint64_t value = *whole * *unit;
    if (fraction.value > 0) {
      // For "1.5h", the whole part gives 3.6e12. The fraction has value 5 and scale 10, adding 5 ×
      // 3.6e12 / 10 = 1.8e12, for 5.4e12 ns. The cast truncates any sub-nanosecond remainder.
      value += static_cast<uint64_t>(static_cast<double>(fraction.value) *
                                     (static_cast<double>(*unit) / fraction.scale));
      if (value > kOverflow) return invalid();
    }
    total += value;
    if (total > kOverflow) return invalid();
  }
  // 0 - total wraps in unsigned arithmetic, and the cast gives the negative value; a total of 2^63
  // becomes the int64 minimum.
  if (negative) return std::chrono::nanoseconds(static_cast<int64_t>(0 - total));
  // A positive total must fit in int64, so exactly 2^63 is rejected here.
  if (total > kOverflow - 1) return invalid();
  return std::chrono::nanoseconds(static_cast<int64_t>(total));
}

}  // namespace nimbo
