/*
 * Implements the typed member decoders: each takes one JSON value and the key it came from, treats
 * null as "leave the target as it was", and otherwise checks the kind before writing. Callers can
 * therefore decode optional members without testing for them first. CheckInvalidKeys turns a
 * collected list of unknown keys into an error only in strict mode.
 */
#include "mapping/json_decode.h"

#include <fmt/format.h>

namespace nimbo::mapping {
namespace {

// The message gives the kind JsonKindName reports for the actual value, then the key, then the
// expected type.
Error wrongKind(const boost::json::value& value, std::string_view key, std::string_view expected) {
  return Error(fmt::format("cannot unmarshal {} into \"{}\" of type {}", JsonKindName(value), key, expected));
}

}  // namespace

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
  // Null is a success carrying nullptr, not an error, so callers must test the pointer before use.
  if (value.is_null()) return nullptr;
  if (!value.is_object()) return Fail(wrongKind(value, key, what));
  return &value.get_object();
}

Status CheckInvalidKeys(std::string_view what, const std::vector<std::string>& invalidKeys, bool strict) {
  // Outside strict mode unknown keys are accepted without notice; in strict mode the keys
  // {"a","b"} give "... contains invalid keys: [a b]".
  if (!strict || invalidKeys.empty()) return {};
  return Fail(fmt::format("{} contains invalid keys: [{}]", what, fmt::join(invalidKeys, " ")));
}

}  // namespace nimbo::mapping
