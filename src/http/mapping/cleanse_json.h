#pragma once
// The mapping editor tags its objects with "display_order" members for its
// own bookkeeping; the server drops them before it reads a mapping.

#include <boost/json/object.hpp>
#include <string>
#include <string_view>

#include "util/error.h"

namespace nimbo::http::mapping {

// Parses `bytes` as a JSON object and removes every member named
// "display_order" at any depth (in nested objects and in objects inside
// arrays). Fails when the bytes are not JSON or not an object; nesting is
// bounded by the JSON parser's depth limit, so the walk never recurses
// without bound.
Result<boost::json::object> CleanseJSONObject(std::string_view bytes);

// CleanseJSONObject, written back as JSON.
Result<std::string> CleanseJSON(std::string_view bytes);

}  // namespace nimbo::http::mapping
