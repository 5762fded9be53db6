#pragma once
// Percent-decoding of URL paths and reading of query parameters.

#include <optional>
#include <string>
#include <string_view>

#include "util/error.h"

namespace nimbo {

// Decodes %XX escapes; a malformed escape is an error.
Result<std::string> PathUnescape(std::string_view path);

// The decoded value of the first parameter called `name` in a raw query
// ("a=1&b=x%20y"; "+" stands for a space), an empty value for a parameter
// without "=", nullopt when there is none. A malformed escape met on the
// way is an error.
Result<std::optional<std::string>> QueryValue(std::string_view rawQuery, std::string_view name);

}  // namespace nimbo
