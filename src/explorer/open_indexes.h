#pragma once
// Start-up scan of the data directory: every sub-directory is opened as an
// index and registered under its directory name.

#include <string>

#include "util/error.h"

namespace nimbo::explorer {

// Lists `dataDir` in name order and opens each directory as an index. A
// failure to open one index is logged and skipped; only an unreadable data
// directory is an error.
Status OpenIndexes(const std::string& dataDir);

}  // namespace nimbo::explorer
