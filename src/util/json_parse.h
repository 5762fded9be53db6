#pragma once
// Parsing JSON text from outside (request bodies, stored files) with
// errors as values. Strings must be valid UTF-8; the whole input must be
// one value.

#include <boost/json/value.hpp>
#include <optional>
#include <string_view>

#include "util/error.h"

namespace nimbo {

// Messages name the problem and the byte offset, e.g.
// "invalid character 'x' at offset 3" or "unexpected end of JSON input".
Result<boost::json::value> ParseJson(std::string_view text);

// A JSON number of any of the parser's kinds as a double, or nullopt for
// every other kind. JSON numbers are doubles wherever no integer is meant.
std::optional<double> JsonNumber(const boost::json::value& value);

}  // namespace nimbo
