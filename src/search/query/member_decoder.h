#pragma once
// Reading a query object's members into the fields of its type, the same
// way for every query type:
// - a JSON member goes to the field of the same name, else to the one
//   whose name differs only in letter case; members matching no field are
//   ignored, and a later member overrides an earlier one for its field;
// - null leaves the field as it was (absent for optional fields);
// - a value of the wrong kind fails, naming the type and the field:
//     "cannot unmarshal number into TermQuery.term of type string"
//     "cannot unmarshal number 1.5 into MatchQuery.fuzziness of type int"
// Fields that need more than a kind check (nested queries, points,
// date-times) take the member's value as it is and decode it themselves.

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "util/error.h"

namespace nimbo::search {

// Where a member's value goes; borrowed for the decode call. A raw target
// receives a pointer into the decoded object.
using MemberTarget = std::variant<std::string*, int64_t*, double*, std::optional<double>*, bool*,
                                  std::optional<bool>*, std::vector<std::string>*,
                                  std::vector<std::vector<std::string>>*, const boost::json::value**>;

struct Member {
  std::string_view name;
  MemberTarget target;
};

// Decodes `object` into `members`; `record` is the query type's name in
// messages. On failure some fields may already hold new values.
Status DecodeMembers(const boost::json::object& object, std::string_view record,
                     std::initializer_list<Member> members);

// The message for a member value that the field's type cannot hold.
Error UnmarshalError(const boost::json::value& value, std::string_view record, std::string_view member,
                     std::string_view type);

}  // namespace nimbo::search
