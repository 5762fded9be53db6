#pragma once
// Index names become directory names under the data directory, so only a
// single plain directory name is accepted.

#include <string_view>

#include "util/error.h"

namespace nimbo::http {

// Refuses path separators of either kind, "." and "..", NUL and other
// control bytes, invalid UTF-8, and names longer than a file name may be.
Status CheckIndexName(std::string_view name);

}  // namespace nimbo::http
