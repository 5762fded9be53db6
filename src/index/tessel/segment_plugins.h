#pragma once
// The segment formats this build reads and writes, by type and version,
// with the one new segments use unless an index asks for another. The
// table is built on first use and never changes afterwards: safe for
// concurrent use, and the plugins live until the process ends.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "segment/segment_plugin.h"
#include "util/error.h"

namespace nimbo::tessel {

// Ascending.
std::vector<std::string> SupportedSegmentTypes();
// Ascending; empty for an unknown type.
std::vector<uint32_t> SupportedSegmentTypeVersions(std::string_view type);

segment::SegmentPlugin& DefaultSegmentPlugin();

// Fails with "unsupported segment type: %s, supported: %v" or
// "unsupported version %d for segment type: %s, supported: %v".
Result<segment::SegmentPlugin*> SegmentPluginFor(std::string_view type, uint32_t version);

}  // namespace nimbo::tessel
