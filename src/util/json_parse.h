#pragma once
// Parsing JSON text from outside (request bodies, mappings, stored files)
// with errors as values. Every JSON text the system reads goes through
// ParseJson, so all of them share one depth limit and one set of messages.

#include <boost/json/value.hpp>
#include <optional>
#include <string_view>

#include "util/error.h"

namespace nimbo {

// Objects and arrays may nest this deep; deeper input is refused so that
// nothing downstream (walking, destroying, writing back) recurses without
// bound.
inline constexpr int kMaxJsonDepth = 512;

// Parses `text` as exactly one JSON value. Strings must be valid UTF-8, and
// numbers must fit a double. Fails with one of:
//   "unexpected end of JSON input"
//   "invalid character 'x' at offset 3"
//   "invalid character 'x' after top-level value"
//   "JSON nests deeper than 512 levels"
//   "number out of range of a double"
Result<boost::json::value> ParseJson(std::string_view text);

// A JSON number of any of the parser's kinds as a double, or nullopt for
// every other kind. JSON numbers are doubles wherever no integer is meant.
std::optional<double> JsonNumber(const boost::json::value& value);

// "string", "number", "bool", "array" or "object" ("null" for null), as
// messages name the kind of a value they could not use.
std::string_view JsonKindName(const boost::json::value& value);

}  // namespace nimbo
