#pragma once
// Decoding the members of a parsed mapping object (util/json_parse.h reads
// the text) into typed fields. A JSON null leaves the target as it was; any
// other value of the wrong kind is an error naming the key.

#include <boost/json/value.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.h"
#include "util/json_parse.h"

namespace nimbo::mapping {

Status DecodeString(const boost::json::value& value, std::string_view key, std::string& out);
Status DecodeBool(const boost::json::value& value, std::string_view key, bool& out);
// An object, or null (nullptr). `what` names the expected shape in the error.
Result<const boost::json::object*> DecodeObject(const boost::json::value& value, std::string_view key,
                                                std::string_view what);

// In strict mode, fails with "<what> contains invalid keys: [k1 k2]".
Status CheckInvalidKeys(std::string_view what, const std::vector<std::string>& invalidKeys, bool strict);

}  // namespace nimbo::mapping
