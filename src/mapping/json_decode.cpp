#include "mapping/json_decode.h"

#include <boost/json/parse_options.hpp>
#include <boost/json/stream_parser.hpp>
#include <fmt/format.h>

#include <cmath>
#include <vector>

namespace nimbo::mapping {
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

Error wrongKind(const boost::json::value& value, std::string_view key, std::string_view expected) {
  return Error(fmt::format("cannot unmarshal {} into \"{}\" of type {}", JsonKindName(value), key, expected));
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
  boost::json::value value;
  try {
    value = parser.release();
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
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

Status DecodeString(const boost::json::value& value, std::string_view key, std::string& out) {
  if (value.is_null()) return {};
  if (!value.is_string()) return Fail(wrongKind(value, key, "string"));
  out.assign(value.get_string().data(), value.get_string().size());
  return {};
}

Status DecodeBool(const boost::json::value& value, std::string_view key, bool& out) {
  if (value.is_null()) return {};
  if (!value.is_bool()) return Fail(wrongKind(value, key, "bool"));
  out = value.get_bool();
  return {};
}

Result<const boost::json::object*> DecodeObject(const boost::json::value& value, std::string_view key,
                                                std::string_view what) {
  if (value.is_null()) return nullptr;
  if (!value.is_object()) return Fail(wrongKind(value, key, what));
  return &value.get_object();
}

Status CheckInvalidKeys(std::string_view what, const std::vector<std::string>& invalidKeys, bool strict) {
  if (!strict || invalidKeys.empty()) return {};
  return Fail(fmt::format("{} contains invalid keys: [{}]", what, fmt::join(invalidKeys, " ")));
}

}  // namespace nimbo::mapping
