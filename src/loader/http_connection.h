#pragma once
// A blocking HTTP/1.1 client connection that stays open between requests
// (keep-alive) and reconnects when the server closed it. Bodies are sent
// with their length and read by the length the server states. Not safe
// for concurrent use: one task owns a connection.

#include <cstdint>
#include <string>
#include <string_view>

#include "util/error.h"

namespace nimbo::loader {

// "http://host[:port][/base]": the base path prefixes every target.
struct ServerAddress {
  std::string host;
  std::string port = "80";
  std::string base;  // without a trailing "/"
  // Sent as "Authorization: Bearer <key>" with every request when not
  // empty. Not part of the URL: the URL appears in messages.
  std::string bearerKey;
};
Result<ServerAddress> ParseServerURL(std::string_view url);

struct HttpAnswer {
  int status = 0;
  std::string body;
};

class HttpConnection {
 public:
  explicit HttpConnection(ServerAddress address) : address_(std::move(address)) {}
  ~HttpConnection();
  HttpConnection(const HttpConnection&) = delete;
  HttpConnection& operator=(const HttpConnection&) = delete;

  // Sends one request to base + `target` and reads its answer. A failure
  // to connect, send or read is an error; any HTTP status is an answer.
  Result<HttpAnswer> Request(std::string_view method, std::string_view target, std::string_view body);

 private:
  Status connect();
  Status sendAll(std::string_view head, std::string_view body);
  Result<HttpAnswer> readAnswer();
  void disconnect();

  ServerAddress address_;
  int fd_ = -1;
  std::string buffer_;  // bytes read past the last answer
};

}  // namespace nimbo::loader
