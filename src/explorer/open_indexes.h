#pragma once
// Start-up scan of the data directory: every sub-directory is opened as an
// index and registered under its directory name; and the closing of every
// registered index when the explorer stops.

#include <string>

#include "util/error.h"

namespace nimbo::explorer {

// Lists `dataDir` in name order and opens each directory as an index. A
// failure to open one index is logged and skipped; only an unreadable data
// directory is an error.
Status OpenIndexes(const std::string& dataDir);

// Unregisters every index and alias and closes it (closing an alias leaves
// its members to their own close). A failure to close one is logged and
// the others are still closed.
void CloseIndexes();

}  // namespace nimbo::explorer
