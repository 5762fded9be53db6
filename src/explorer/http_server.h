#pragma once
// The HTTP/1.1 listener: asynchronous connections with keep-alive, request
// bodies read whole up to a limit, and handlers run on a worker pool so
// that neither a slow client nor a slow handler holds up other requests.
// Given a certificate and key, the listener speaks HTTPS only (TLS 1.2 and
// later).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "http/message.h"
#include "util/error.h"

namespace nimbo::explorer {

struct ServerOptions {
  std::string address = ":8095";  // "host:port"; an empty host listens on all interfaces
  uint64_t maxBodyBytes = 256ull << 20;
  int ioThreads = 2;
  int handlerThreads = 16;
  // PEM files of the certificate chain and its private key; both empty for
  // plain HTTP. Listen fails when only one is given or either is unusable.
  std::string tlsCertFile;
  std::string tlsKeyFile;
};

// May change the request (the router binds path variables into it). A
// handler that throws does not end the server: its request is answered 503
// "error serving request: out of memory" for std::bad_alloc and 500
// "error serving request: <what>" for anything else, as plain text, and the
// failure is logged. Whatever the handler wrote before it threw is dropped.
using RequestHandler = std::function<void(http::Request&, http::Response&)>;

// A listener bound to its address. Nothing is served until Run.
class HttpServer {
 public:
  // Binds the address. `handler` must be safe for concurrent use.
  static Result<std::unique_ptr<HttpServer>> Listen(const ServerOptions& options, RequestHandler handler);
  // Stops serving, waits for running handlers, and drops open connections.
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // The bound port; the one the system chose when the address asked for 0.
  int port() const;
  // Serves on the calling thread (and options.ioThreads - 1 more) until
  // Stop. At most one call.
  void Run();
  // Makes Run return. Safe from any thread, also before Run.
  void Stop();

 private:
  struct State;
  explicit HttpServer(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// Splits "host:port" (host may be empty or a bracketed IPv6 literal).
Result<std::pair<std::string, std::string>> SplitHostPort(std::string_view address);

}  // namespace nimbo::explorer
