#include "util/json_parse.h"

#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/error.hpp>
#include <boost/json/parse_options.hpp>
#include <boost/json/value_stack.hpp>
#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace nimbo {
namespace {

std::string quoteChar(unsigned char c) {
  if (c == '\'') return "'\\''";
  if (c >= 0x20 && c < 0x7F) return fmt::format("'{}'", static_cast<char>(c));
  return fmt::format("'\\x{:02x}'", c);
}

// Builds the value tree like the library's own parser, except that a
// number with a fraction or an exponent is converted from its text with
// correct rounding: the library's fast conversion may miss the nearest
// double by one unit, so the shortest digits that JsonWriter prints for a
// double would not always read back as that double.
struct PreciseHandler {
  static constexpr std::size_t max_object_size = boost::json::object::max_size();
  static constexpr std::size_t max_array_size = boost::json::array::max_size();
  static constexpr std::size_t max_key_size = boost::json::string::max_size();
  static constexpr std::size_t max_string_size = boost::json::string::max_size();

  using ec_t = boost::json::error_code;
  using sv_t = boost::json::string_view;

  boost::json::value_stack st;
  // The number text seen so far when a number is split across calls.
  std::string numberParts;

  bool on_document_begin(ec_t&) { return true; }
  bool on_document_end(ec_t&) { return true; }
  bool on_object_begin(ec_t&) { return true; }
  bool on_object_end(std::size_t n, ec_t&) {
    st.push_object(n);
    return true;
  }
  bool on_array_begin(ec_t&) { return true; }
  bool on_array_end(std::size_t n, ec_t&) {
    st.push_array(n);
    return true;
  }
  bool on_key_part(sv_t s, std::size_t, ec_t&) {
    st.push_chars(s);
    return true;
  }
  bool on_key(sv_t s, std::size_t, ec_t&) {
    st.push_key(s);
    return true;
  }
  bool on_string_part(sv_t s, std::size_t, ec_t&) {
    st.push_chars(s);
    return true;
  }
  bool on_string(sv_t s, std::size_t, ec_t&) {
    st.push_string(s);
    return true;
  }
  bool on_number_part(sv_t s, ec_t&) {
    numberParts.append(s.data(), s.size());
    return true;
  }
  bool on_int64(std::int64_t i, sv_t s, ec_t&) {
    // "-0" keeps its sign, as the double it was written from had it.
    const bool negativeZero = i == 0 && (numberParts.empty() ? s.starts_with('-') : numberParts.front() == '-');
    numberParts.clear();
    if (negativeZero) {
      st.push_double(-0.0);
    } else {
      st.push_int64(i);
    }
    return true;
  }
  bool on_uint64(std::uint64_t u, sv_t, ec_t&) {
    numberParts.clear();
    st.push_uint64(u);
    return true;
  }
  bool on_double(double d, sv_t s, ec_t&) {
    numberParts.append(s.data(), s.size());
    double precise = 0;
    const char* end = numberParts.data() + numberParts.size();
    const auto [ptr, err] = std::from_chars(numberParts.data(), end, precise);
    // Out of range keeps the library's infinity or zero.
    if (err == std::errc() && ptr == end) d = precise;
    numberParts.clear();
    st.push_double(d);
    return true;
  }
  bool on_bool(bool b, ec_t&) {
    st.push_bool(b);
    return true;
  }
  bool on_null(ec_t&) {
    st.push_null();
    return true;
  }
  bool on_comment_part(sv_t, ec_t&) { return true; }
  bool on_comment(sv_t, ec_t&) { return true; }
};

// Numbers too large for a double parse as infinities, which have no JSON
// form to write back; refuse them like any other invalid number.
bool hasNonFiniteNumber(const boost::json::value& root) {
  std::vector<const boost::json::value*> stack{&root};
  while (!stack.empty()) {
    const boost::json::value* value = stack.back();
    stack.pop_back();
    switch (value->kind()) {
      case boost::json::kind::double_:
        if (!std::isfinite(value->get_double())) return true;
        break;
      case boost::json::kind::array:
        for (const auto& element : value->get_array()) stack.push_back(&element);
        break;
      case boost::json::kind::object:
        for (const auto& member : value->get_object()) stack.push_back(&member.value());
        break;
      default: break;
    }
  }
  return false;
}

}  // namespace

Result<boost::json::value> ParseJson(std::string_view text) {
  boost::json::parse_options options;
  options.max_depth = kMaxJsonDepth;
  boost::json::basic_parser<PreciseHandler> parser(options, boost::json::storage_ptr());
  parser.handler().st.reset();
  boost::system::error_code ec;
  const size_t consumed = parser.write_some(true, text.data(), text.size(), ec);
  if (!ec && consumed < text.size()) {
    return Fail(fmt::format("invalid character {} after top-level value",
                            quoteChar(static_cast<unsigned char>(text[consumed]))));
  }
  if (!ec) parser.write_some(false, nullptr, 0, ec);
  if (ec) {
    if (ec == boost::json::error::too_deep) {
      return Fail(fmt::format("JSON nests deeper than {} levels", kMaxJsonDepth));
    }
    if (consumed >= text.size() || ec == boost::json::error::incomplete) {
      return Fail("unexpected end of JSON input");
    }
    return Fail(fmt::format("invalid character {} at offset {}",
                            quoteChar(static_cast<unsigned char>(text[consumed])), consumed));
  }
  boost::json::value value = parser.handler().st.release();
  if (hasNonFiniteNumber(value)) return Fail("number out of range of a double");
  return value;
}

std::string_view JsonKindName(const boost::json::value& value) {
  switch (value.kind()) {
    case boost::json::kind::null: return "null";
    case boost::json::kind::bool_: return "bool";
    case boost::json::kind::int64:
    case boost::json::kind::uint64:
    case boost::json::kind::double_: return "number";
    case boost::json::kind::string: return "string";
    case boost::json::kind::array: return "array";
    case boost::json::kind::object: return "object";
  }
  return "null";
}

std::optional<double> JsonNumber(const boost::json::value& value) {
  if (!value.is_number()) return std::nullopt;
  boost::system::error_code ec;
  const double number = value.to_number<double>(ec);
  if (ec) return std::nullopt;
  return number;
}

}  // namespace nimbo
