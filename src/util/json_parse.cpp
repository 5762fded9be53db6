#include "util/json_parse.h"

#include <boost/json/error.hpp>
#include <boost/json/parse_options.hpp>
#include <boost/json/stream_parser.hpp>
#include <fmt/format.h>

#include <cmath>
#include <vector>

namespace nimbo {
namespace {

std::string quoteChar(unsigned char c) {
  if (c == '\'') return "'\\''";
  if (c >= 0x20 && c < 0x7F) return fmt::format("'{}'", static_cast<char>(c));
  return fmt::format("'\\x{:02x}'", c);
}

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
  boost::json::stream_parser parser({}, options);
  boost::system::error_code ec;
  const size_t consumed = parser.write_some(text.data(), text.size(), ec);
  if (!ec && consumed < text.size()) {
    return Fail(fmt::format("invalid character {} after top-level value",
                            quoteChar(static_cast<unsigned char>(text[consumed]))));
  }
  if (!ec) parser.finish(ec);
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
  boost::json::value value = parser.release();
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
