/*
 * Decodes a JSON object's members into field pointers supplied by the caller. DecodeMembers walks
 * the object in order, findMember picks each target by exact name and then by case-folded name,
 * and the Assign visitor checks the value's kind against the target's type before storing it.
 * Integer targets go through toInt, so only whole numbers in int64 range are accepted.
 * UnmarshalError builds the shared message form used both here and by the query types' own
 * decoders.
 */
#include "search/query/member_decoder.h"

#include <fmt/format.h>

#include <cmath>

#include "util/json_parse.h"
#include "util/text_form.h"

namespace nimbo::search {
namespace {

// Folds ASCII only: just A to Z are lowered, so any other byte must match exactly.
bool equalFoldAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Two passes let an exact name win over a case-folded one. With fields "field" and "Field", the
// key "Field" picks the second even though the first comes earlier.
const Member* findMember(std::initializer_list<Member> members, std::string_view key) {
  for (const Member& member : members) {
    if (member.name == key) return &member;
  }
  for (const Member& member : members) {
    if (equalFoldAscii(member.name, key)) return &member;
  }
  return nullptr;
}

std::string_view asView(const boost::json::string& s) { return {s.data(), s.size()}; }

// Integral doubles at or above 2^63 do not fit an int64.
constexpr double kTwoTo63 = 9223372036854775808.0;

// Expects a number, which Assign checks before calling. uint64 values above INT64_MAX and
// fractional or out-of-range doubles give nullopt; for example 3.0 gives 3 and 1.5 gives nullopt.
std::optional<int64_t> toInt(const boost::json::value& value) {
  switch (value.kind()) {
    case boost::json::kind::int64: return value.get_int64();
    case boost::json::kind::uint64:
      if (value.get_uint64() > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
      return static_cast<int64_t>(value.get_uint64());
    default: {
      const double d = value.get_double();
      // The upper bound is exclusive because 2^63 itself overflows int64, while -2^63 is exactly
      // INT64_MIN and converts.
      if (d != std::trunc(d) || d < -kTwoTo63 || d >= kTwoTo63) return std::nullopt;
      return static_cast<int64_t>(d);
    }
  }
}

// Fills one field; `name` is the field's own name for messages.
struct Assign {
  const boost::json::value& value;
  std::string_view record;
  std::string_view name;

  Error wrong(std::string_view type) const { return UnmarshalError(value, record, name, type); }

  // There is one overload per MemberTarget alternative, and std::visit picks the one for the
  // field's type. Each overload fails before writing on a wrong kind, so that field keeps its
  // previous value.
  Status operator()(std::string* target) const {
    if (!value.is_string()) return Fail(wrong("string"));
    *target = asView(value.get_string());
    return {};
  }
  Status operator()(int64_t* target) const {
    if (!value.is_number()) return Fail(wrong("int"));
    const auto n = toInt(value);
    // This message carries the number itself, unlike the kind-only message from wrong().
    if (!n) {
      return Fail(fmt::format("cannot unmarshal number {} into {}.{} of type int",
                              FormatDouble(*JsonNumber(value)), record, name));
    }
    *target = *n;
    return {};
  }
  Status operator()(double* target) const {
    if (!value.is_number()) return Fail(wrong("float64"));
    *target = *JsonNumber(value);
    return {};
  }
  Status operator()(std::optional<double>* target) const {
    if (!value.is_number()) return Fail(wrong("float64"));
    *target = *JsonNumber(value);
    return {};
  }
  Status operator()(bool* target) const {
    if (!value.is_bool()) return Fail(wrong("bool"));
    *target = value.get_bool();
    return {};
  }
  Status operator()(std::optional<bool>* target) const {
    if (!value.is_bool()) return Fail(wrong("bool"));
    *target = value.get_bool();
    return {};
  }
  Status operator()(std::vector<std::string>* target) const {
    NIMBO_ASSIGN_OR_RETURN(*target, strings(value, "[]string"));
    return {};
  }
  // A null inner list becomes an empty list, so [["a"], null] decodes to {{"a"}, {}}. Errors
  // inside an inner list are reported with the "[]string" type.
  Status operator()(std::vector<std::vector<std::string>>* target) const {
    if (!value.is_array()) return Fail(wrong("[][]string"));
    std::vector<std::vector<std::string>> lists;
    lists.reserve(value.get_array().size());
    for (const auto& element : value.get_array()) {
      if (element.is_null()) {
        lists.emplace_back();
        continue;
      }
      NIMBO_ASSIGN_OR_RETURN(auto list, strings(element, "[]string"));
      lists.push_back(std::move(list));
    }
    *target = std::move(lists);
    return {};
  }
  // The value is stored without any check. The target keeps the address of the value inside the
  // decoded object, so it is usable only while that object lives.
  Status operator()(const boost::json::value** target) const {
    *target = &value;
    return {};
  }

  // A list of strings; null elements are empty strings.
  Result<std::vector<std::string>> strings(const boost::json::value& list, std::string_view type) const {
    if (!list.is_array()) return Fail(UnmarshalError(list, record, name, type));
    std::vector<std::string> out;
    out.reserve(list.get_array().size());
    for (const auto& element : list.get_array()) {
      if (element.is_null()) {
        out.emplace_back();
        continue;
      }
      if (!element.is_string()) return Fail(UnmarshalError(element, record, name, "string"));
      out.emplace_back(asView(element.get_string()));
    }
    return out;
  }
};

}  // namespace

Error UnmarshalError(const boost::json::value& value, std::string_view record, std::string_view member,
                     std::string_view type) {
  return Error(fmt::format("cannot unmarshal {} into {}.{} of type {}", JsonKindName(value), record, member, type));
}

Status DecodeMembers(const boost::json::object& object, std::string_view record,
                     std::initializer_list<Member> members) {
  for (const auto& entry : object) {
    // Null values are skipped before the lookup, which leaves the field's earlier value in place.
    if (entry.value().is_null()) continue;
    const Member* member = findMember(members, asView(entry.key()));
    // Members that match no field are ignored rather than failing.
    if (member == nullptr) continue;
    // Messages use member->name, not the JSON key, so a key "FIELD" is reported as "field".
    // Decoding stops at the first failure, and fields assigned before it keep their new values.
    NIMBO_RETURN_IF_ERROR(std::visit(Assign{entry.value(), record, member->name}, member->target));
  }
  return {};
}

}  // namespace nimbo::search
