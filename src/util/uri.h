#pragma once
// Percent-decoding of URL paths.

#include <string>
#include <string_view>

#include "util/error.h"

namespace nimbo {

// Decodes %XX escapes; a malformed escape is an error.
Result<std::string> PathUnescape(std::string_view path);

}  // namespace nimbo
