#pragma once
// The inflater behind the embedded asset tables.

#include <string>
#include <string_view>

#include "util/error.h"

namespace nimbo::explorer {

// Inflates gzip-compressed (RFC 1952) `data` of the asset `name`; members
// concatenated one after another are read as one stream. A bad header,
// corrupt or truncated data yields "Read %q: %v" (name, cause).
Result<std::string> bindataRead(std::string_view data, std::string_view name);

}  // namespace nimbo::explorer
