/*
 * Copies numeric members of a JSON object into caller-owned integer and double fields, refusing
 * any number the field's type cannot hold exactly. DecodeJsonFields looks each field up by name
 * and dispatches through std::visit to Assign. Assign relies on toInt64 and toUint64 for
 * integrality and range checks. Failure messages are built from JsonKindName, numberText and
 * typeName.
 */
#include "util/json_fields.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <optional>

#include "util/json_parse.h"
#include "util/text_form.h"

namespace nimbo {
namespace {

// The number as it reads in a message.
std::string numberText(const boost::json::value& value) {
  // The number is printed in the kind it was parsed as, so a fractional member reads as "1.5" in
  // the message.
  switch (value.kind()) {
    case boost::json::kind::int64: return std::to_string(value.get_int64());
    case boost::json::kind::uint64: return std::to_string(value.get_uint64());
    default: return FormatDouble(value.get_double());
  }
}

// Doubles at or above 2^63 (2^64) do not fit, and every double below that
// bound that is integral converts exactly.
constexpr double kTwoTo63 = 9223372036854775808.0;
constexpr double kTwoTo64 = 18446744073709551616.0;

std::optional<int64_t> toInt64(const boost::json::value& value) {
  switch (value.kind()) {
    case boost::json::kind::int64: return value.get_int64();
    case boost::json::kind::uint64:
      // Values above 2^63-1 would wrap when cast, so they are refused.
      if (value.get_uint64() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
      return static_cast<int64_t>(value.get_uint64());
    default: {
      const double d = value.get_double();
      // NaN fails the trunc test and infinities fail the bounds. -2^63 is exact and accepted, but
      // 2^63 is refused. Example: 1000.0 converts to 1000, while 1.5 differs from trunc(1.5) = 1
      // and fails.
      if (d != std::trunc(d) || d < -kTwoTo63 || d >= kTwoTo63) return std::nullopt;
      return static_cast<int64_t>(d);
    }
  }
}

std::optional<uint64_t> toUint64(const boost::json::value& value) {
  switch (value.kind()) {
    case boost::json::kind::int64:
      // Any negative integer, such as -1, cannot fill an unsigned field.
      if (value.get_int64() < 0) return std::nullopt;
      return static_cast<uint64_t>(value.get_int64());
    case boost::json::kind::uint64: return value.get_uint64();
    default: {
      const double d = value.get_double();
      // -0.0 passes, since -0.0 < 0 is false, and it converts to 0.
      if (d != std::trunc(d) || d < 0 || d >= kTwoTo64) return std::nullopt;
      return static_cast<uint64_t>(d);
    }
  }
}

// Stores `value` into `target`; false when the target's type cannot hold it.
struct Assign {
  const boost::json::value& value;

  bool operator()(int64_t* target) const {
    auto n = toInt64(value);
    if (n) *target = *n;
    return n.has_value();
  }
  bool operator()(uint64_t* target) const {
    auto n = toUint64(value);
    if (n) *target = *n;
    return n.has_value();
  }
  bool operator()(double* target) const {
    *target = *JsonNumber(value);
    return true;
  }
};

std::string_view typeName(const JsonField& field) {
  static constexpr std::string_view kNames[] = {"int64", "uint64", "float64"};
  // The names follow the variant's alternative order (int64_t*, uint64_t*, double*), so reordering
  // either one requires reordering the other.
  return kNames[field.target.index()];
}

}  // namespace

Status DecodeJsonFields(const boost::json::value& value, std::string_view record,
                        std::initializer_list<JsonField> fields) {
  if (value.is_null()) return {};
  if (!value.is_object()) return Fail(fmt::format("cannot unmarshal {} into {}", JsonKindName(value), record));
  const boost::json::object& object = value.get_object();
  for (const JsonField& field : fields) {
    const auto it = object.find(field.name);
    // An absent or null member leaves the field at its current value.
    if (it == object.end() || it->value().is_null()) continue;
    const boost::json::value& member = it->value();
    if (!member.is_number()) {
      return Fail(fmt::format("cannot unmarshal {} into {}.{} of type {}", JsonKindName(member), record, field.name,
                              typeName(field)));
    }
    // Members are applied in the order of `fields`, so an earlier field may already have changed
    // when a later one fails.
    if (!std::visit(Assign{member}, field.target)) {
      return Fail(fmt::format("cannot unmarshal number {} into {}.{} of type {}", numberText(member), record,
                              field.name, typeName(field)));
    }
  }
  return {};
}

}  // namespace nimbo
