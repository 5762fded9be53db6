#pragma once
// Conditional requests: "If-Match", "If-Unmodified-Since", "If-None-Match"
// and "If-Modified-Since" judged against the entity tag the response already
// carries ("Etag", set by the caller) and the file's modification time.
// Times compare at one-second precision, the precision of HTTP dates.

#include <chrono>
#include <optional>

#include "http/message.h"

namespace nimbo::explorer {

enum class Precondition {
  kProceed,      // answer normally
  kNotModified,  // answer 304
  kFailed,       // answer 412
};

// All four headers, in the order and with the precedence HTTP prescribes.
Precondition CheckPreconditions(const http::Request& req, const http::Response& resp,
                                std::optional<std::chrono::sys_seconds> modTime);

// "If-Modified-Since" alone, for answers that carry no entity tag, such as
// directory listings.
Precondition CheckIfModifiedSince(const http::Request& req,
                                  std::optional<std::chrono::sys_seconds> modTime);

}  // namespace nimbo::explorer
