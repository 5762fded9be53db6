/*
 * Renders values as message text: quoted strings with escapes, doubles in a %g-like default form
 * or in JSON number form, parsed JSON values in a bracketed default form, and nanosecond durations
 * with units. AppendQuoted decodes non-ASCII input through DecodeRune and escapes what
 * isPrintableRune rejects. FormatDouble and AppendJsonDouble both start from std::to_chars's
 * shortest scientific digits and reshape them. FormatJsonValue recurses through arrays and
 * key-sorted objects and prints numbers with FormatDouble.
 */
#include "util/text_form.h"

#include <algorithm>
#include <boost/json/value.hpp>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

#include "util/utf8.h"

namespace nimbo {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void appendHexEscape(std::string& out, char kind, uint32_t value, int digits) {
  out += '\\';
  out += kind;
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
}

// Characters outside the graphic categories that a quoted string must escape.
// Covers the C1 controls and the format and separator characters that
// occur in practice; everything else above ASCII prints as itself.
bool isPrintableRune(uint32_t r) {
  if (r < 0x20 || r == 0x7F) return false;
  if (r < 0x7F) return true;
  if (r >= 0x80 && r < 0xA0) return false;
  if (r == 0xAD) return false;
  if (r >= 0x200B && r <= 0x200F) return false;
  if (r >= 0x2028 && r <= 0x202E) return false;
  if (r >= 0x2060 && r <= 0x206F) return false;
  if (r == 0xFEFF) return false;
  if (r >= 0xFFF9 && r <= 0xFFFB) return false;
  // Catches the last two code points of every plane: 0xFFFF and 0x1FFFE both mask to 0xFFFE.
  if ((r & 0xFFFE) == 0xFFFE) return false;
  if (r >= 0xE000 && r <= 0xF8FF) return false;
  if (r >= 0xF0000) return false;
  return true;
}

}  // namespace

void AppendQuoted(std::string& out, std::string_view s) {
  out += '"';
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\v': out += "\\v"; break;
        default:
          if (c < 0x20 || c == 0x7F) {
            appendHexEscape(out, 'x', c, 2);
          } else {
            out += static_cast<char>(c);
          }
      }
      ++i;
      continue;
    }
    // An invalid sequence escapes only its first byte, and scanning resumes at the next byte, so
    // each byte of a broken sequence gets its own \xNN: C3 28 becomes \xc3 followed by (.
    const DecodedRune d = DecodeRune(s.substr(i));
    if (!d.valid) {
      appendHexEscape(out, 'x', c, 2);
      i += 1;
      continue;
    }
    if (isPrintableRune(d.rune)) {
      out.append(s.substr(i, d.length));
    } else if (d.rune < 0x10000) {
      appendHexEscape(out, 'u', d.rune, 4);
    } else {
      appendHexEscape(out, 'U', d.rune, 8);
    }
    i += d.length;
  }
  out += '"';
}

std::string Quote(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  AppendQuoted(out, s);
  return out;
}

std::string FormatDouble(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
  // Zero is settled before to_chars and keeps its sign: -0.0 prints as -0.
  if (value == 0) return std::signbit(value) ? "-0" : "0";
  char buf[64];
  // The shortest scientific form tells the decimal exponent.
  auto sci = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string_view text(buf, sci.ptr - buf);
  const size_t e = text.find('e');
  // atoi reads the sign and skips leading zeros: "+05" gives 5 and "-05" gives -5.
  const int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
  // 1e6 has exponent 6 and becomes 1e+06, and 1.5e-5 becomes 1.5e-05, while 123456 (exponent 5)
  // falls through to fixed notation.
  if (exponent < -4 || exponent >= 6) {
    std::string out(text.substr(0, e));
    out += 'e';
    out += exponent < 0 ? '-' : '+';
    const int magnitude = std::abs(exponent);
    if (magnitude < 10) out += '0';
    out += std::to_string(magnitude);
    return out;
  }
  auto fixed = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  return std::string(buf, fixed.ptr - buf);
}

void AppendJsonDouble(std::string& out, double value) {
  char buf[64];
  // The shortest round-trip digits come from the scientific form; fixed
  // notation of a large integral double would print every exact digit.
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  const std::string_view text(buf, r.ptr - buf);
  const size_t e = text.find('e');
  const double magnitude = std::fabs(value);
  // Zero skips exponent form: its scientific text 0e+00 yields digits 0 and exponent 0, printed as
  // 0 (or -0). 1e21 becomes 1e+21. 1e-7, which to_chars writes as 1e-07, loses the exponent's
  // leading zero and gives 1e-7.
  if (magnitude != 0 && (magnitude < 1e-6 || magnitude >= 1e21)) {
    out.append(text.substr(0, e + 2));  // mantissa, 'e' and the sign
    std::string_view exponentDigits = text.substr(e + 2);
    while (exponentDigits.size() > 1 && exponentDigits.front() == '0') exponentDigits.remove_prefix(1);
    out.append(exponentDigits);
    return;
  }
  std::string_view mantissa = text.substr(0, e);
  if (!mantissa.empty() && mantissa.front() == '-') {
    out += '-';
    mantissa.remove_prefix(1);
  }
  std::string digits;
  for (const char c : mantissa) {
    if (c != '.') digits += c;
  }
  const int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
  // A negative exponent puts zeros before the digits: 1.25e-03 gives "0." plus two zeros plus 125,
  // that is 0.00125.
  if (exponent < 0) {
    out += "0.";
    out.append(static_cast<size_t>(-exponent - 1), '0');
    out += digits;
    return;
  }
  // Exponent 3 means four integer digits, so 1.2345e+03 splits 12345 into 1234.5, while 1e+20 has
  // one digit and is padded with twenty zeros.
  const size_t integerDigits = static_cast<size_t>(exponent) + 1;
  if (digits.size() <= integerDigits) {
    out += digits;
    out.append(integerDigits - digits.size(), '0');
    return;
  }
  out.append(digits, 0, integerDigits);
  out += '.';
  out.append(digits, integerDigits, std::string::npos);
}

namespace {

void appendJsonValue(std::string& out, const boost::json::value& value) {
  switch (value.kind()) {
    case boost::json::kind::null: out += "<nil>"; return;
    case boost::json::kind::bool_: out += value.get_bool() ? "true" : "false"; return;
    // Every number goes through FormatDouble, so integers print like doubles: 1000000 prints as
    // 1e+06.
    case boost::json::kind::int64: out += FormatDouble(static_cast<double>(value.get_int64())); return;
    case boost::json::kind::uint64: out += FormatDouble(static_cast<double>(value.get_uint64())); return;
    case boost::json::kind::double_: out += FormatDouble(value.get_double()); return;
    case boost::json::kind::string: out.append(value.get_string().data(), value.get_string().size()); return;
    case boost::json::kind::array: {
      out += '[';
      bool first = true;
      for (const auto& element : value.get_array()) {
        if (!first) out += ' ';
        first = false;
        appendJsonValue(out, element);
      }
      out += ']';
      return;
    }
    case boost::json::kind::object: {
      // Members are sorted by key through pointers, so the output does not depend on the object's
      // own member order.
      std::vector<const boost::json::key_value_pair*> members;
      for (const auto& member : value.get_object()) members.push_back(&member);
      std::sort(members.begin(), members.end(),
                [](const auto* a, const auto* b) { return a->key() < b->key(); });
      out += "map[";
      bool first = true;
      for (const auto* member : members) {
        if (!first) out += ' ';
        first = false;
        out.append(member->key().data(), member->key().size());
        out += ':';
        appendJsonValue(out, member->value());
      }
      out += ']';
      return;
    }
  }
}

}  // namespace

std::string FormatJsonValue(const boost::json::value& value) {
  std::string out;
  appendJsonValue(out, value);
  return out;
}

// Below a second, the value is shown in one unit with a fractional part. From a second on, hours
// and minutes are split off first: 3723500000000 ns gives 1h2m3.5s, and 1500 ns gives 1.5µs.
std::string FormatDuration(int64_t ns) {
  if (ns == 0) return "0s";
  std::string sign = ns < 0 ? "-" : "";
  // Work in unsigned to keep INT64_MIN representable.
  uint64_t u = ns < 0 ? 0 - static_cast<uint64_t>(ns) : static_cast<uint64_t>(ns);
  // Prints value/unit, then the remainder as one digit per power of ten below unit, with trailing
  // zeros dropped: 3500000000 with unit 1e9 gives 3.5.
  auto fraction = [](uint64_t value, uint64_t unit) {
    std::string out = std::to_string(value / unit);
    uint64_t rest = value % unit;
    if (rest == 0) return out;
    std::string digits;
    for (uint64_t scale = unit / 10; scale > 0; scale /= 10) {
      digits += static_cast<char>('0' + rest / scale);
      rest %= scale;
    }
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    return out + "." + digits;
  };
  if (u < 1000) return sign + std::to_string(u) + "ns";
  if (u < 1000000) return sign + fraction(u, 1000) + "µs";
  if (u < 1000000000) return sign + fraction(u, 1000000) + "ms";
  constexpr uint64_t kSecond = 1000000000;
  std::string out = sign;
  const uint64_t hours = u / (3600 * kSecond);
  u -= hours * 3600 * kSecond;
  const uint64_t minutes = u / (60 * kSecond);
  u -= minutes * 60 * kSecond;
  if (hours > 0) out += std::to_string(hours) + "h";
  // Minutes appear whenever hours do, so 3605 s prints as 1h0m5s, and 90 s prints as 1m30s.
  if (hours > 0 || minutes > 0) out += std::to_string(minutes) + "m";
  out += fraction(u, kSecond) + "s";
  return out;
}

}  // namespace nimbo
