#pragma once
// Reading option records from JSON objects by field name. Each member that
// names a field and is not null overwrites that field; members naming no
// field are ignored, and fields without a member keep the values they had
// (their defaults). A number converts only when the field's type holds it
// exactly, so 1000.0 fills an integer field and 1.5 does not.

#include <boost/json/value.hpp>

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <variant>

#include "util/error.h"

namespace nimbo {

// One field of a record: its member name and where its value goes. The
// target is borrowed for the duration of the decode call.
struct JsonField {
  std::string_view name;
  std::variant<int64_t*, uint64_t*, double*> target;
};

// Decodes `value` (an object, or null for no change) into `fields`.
// `record` names the record in messages:
//   "cannot unmarshal string into MergePlanOptions"
//   "cannot unmarshal string into MergePlanOptions.TierGrowth of type float64"
//   "cannot unmarshal number 1.5 into MergePlanOptions.MaxSegmentSize of type int64"
// On failure the fields decoded before the bad member keep their new values;
// callers decode into a copy they drop on error.
Status DecodeJsonFields(const boost::json::value& value, std::string_view record,
                        std::initializer_list<JsonField> fields);

}  // namespace nimbo
