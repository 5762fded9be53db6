#pragma once
// What a batch-log record holds of a batch: the IDs it updates or deletes,
// its internal-value changes and the bytes of its new segment, enough to
// apply it again to the root as it was applied the first time.
//
//   ids:      uvarint count, then per ID a uvarint length and the bytes
//   internal: uvarint count, then per change the key (length, bytes), a
//             byte 1 with the value (length, bytes) or a byte 0 to delete
//   segment:  the rest, in the segment format the log file names; empty
//             for a batch without documents

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "segment/segment.h"
#include "util/error.h"

namespace nimbo::tessel {

struct LoggedBatch {
  std::vector<std::string> ids;
  std::vector<std::pair<std::string, std::optional<std::string>>> internal;
  // A view into the payload it was decoded from.
  std::string_view segment;
};

// The record payload of a batch; `segment` may be null.
std::string EncodeLoggedBatch(const std::vector<std::string>& ids,
                              const std::vector<std::pair<std::string, std::optional<std::string>>>& internal,
                              const segment::UnpersistedSegment* segment);

Result<LoggedBatch> DecodeLoggedBatch(std::string_view payload);

}  // namespace nimbo::tessel
