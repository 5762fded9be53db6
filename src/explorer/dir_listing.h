#pragma once
// The HTML page that lists a directory without an "index.html".

#include <string>
#include <vector>

#include "explorer/file_system.h"

namespace nimbo::explorer {

// One link per entry, sorted by name; directories end in "/". Names are
// percent-encoded in the links and HTML-escaped in the text, so any file
// name is shown as it is and cannot inject markup.
std::string DirListingHtml(std::vector<DirEntry> entries);

}  // namespace nimbo::explorer
