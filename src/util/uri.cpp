/*
 * Percent-decodes URL paths and finds one query parameter, both through unescape; the two uses
 * differ only in whether '+' becomes a space.
 */
#include "util/uri.h"

namespace nimbo {
namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

Result<std::string> unescape(std::string_view text, bool plusIsSpace) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += plusIsSpace && text[i] == '+' ? ' ' : text[i];
      continue;
    }
    // An escape needs two characters after the '%', so "%4" at the end fails; the message quotes
    // up to three characters starting at the '%'.
    if (i + 2 >= text.size()) {
      return Fail("invalid URL escape \"" + std::string(text.substr(i, 3)) + "\"");
    }
    const int hi = hexValue(text[i + 1]);
    const int lo = hexValue(text[i + 2]);
    if (hi < 0 || lo < 0) return Fail("invalid URL escape \"" + std::string(text.substr(i, 3)) + "\"");
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

}  // namespace

Result<std::string> PathUnescape(std::string_view path) { return unescape(path, /*plusIsSpace=*/false); }

Result<std::optional<std::string>> QueryValue(std::string_view rawQuery, std::string_view name) {
  while (!rawQuery.empty()) {
    const size_t amp = rawQuery.find('&');
    const std::string_view pair = rawQuery.substr(0, amp);
    rawQuery = amp == std::string_view::npos ? std::string_view() : rawQuery.substr(amp + 1);
    const size_t eq = pair.find('=');
    // Keys are decoded before they are compared, so a%62=1 matches the name ab. A bad escape in
    // any key met earlier fails the whole lookup.
    NIMBO_ASSIGN_OR_RETURN(auto key, unescape(pair.substr(0, eq), /*plusIsSpace=*/true));
    if (key != name) continue;
    // Without '=', the whole pair is the key and the value is empty: "flag" gives an empty string.
    if (eq == std::string_view::npos) return std::optional<std::string>(std::string());
    NIMBO_ASSIGN_OR_RETURN(auto value, unescape(pair.substr(eq + 1), /*plusIsSpace=*/true));
    return std::optional<std::string>(std::move(value));
  }
  return std::optional<std::string>();
}

}  // namespace nimbo
