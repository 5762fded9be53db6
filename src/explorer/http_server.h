#pragma once
// The HTTP/1.1 listener: asynchronous connections with keep-alive, request
// bodies read whole up to a limit, and handlers run on a worker pool so
// that neither a slow client nor a slow handler holds up other requests.

#include <cstdint>
#include <functional>
#include <string>

#include "http/message.h"
#include "util/error.h"

namespace nimbo::explorer {

struct ServerOptions {
  std::string address = ":8095";  // "host:port"; an empty host listens on all interfaces
  uint64_t maxBodyBytes = 256ull << 20;
  int ioThreads = 2;
  int handlerThreads = 16;
};

// May change the request (the router binds path variables into it).
using RequestHandler = std::function<void(http::Request&, http::Response&)>;

// Binds the address, then serves until the process ends. Returns only on
// failure: the listener could not be opened, or serving stopped.
// `handler` must be safe for concurrent use.
Status Serve(const ServerOptions& options, const RequestHandler& handler);

// Splits "host:port" (host may be empty or a bracketed IPv6 literal).
Result<std::pair<std::string, std::string>> SplitHostPort(std::string_view address);

}  // namespace nimbo::explorer
