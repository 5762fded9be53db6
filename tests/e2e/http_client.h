#pragma once
// A minimal blocking HTTP/1.1 client over loopback for black-box tests.

#include <map>
#include <string>

namespace nimbo::e2e {

struct HttpReply {
  int status = 0;
  std::map<std::string, std::string> headers;  // lower-case names
  std::string body;
  std::string Header(const std::string& lowerName) const {
    auto it = headers.find(lowerName);
    return it == headers.end() ? "" : it->second;
  }
};

// One connection that may carry several requests (keep-alive).
class HttpConnection {
 public:
  explicit HttpConnection(int port);
  ~HttpConnection();
  HttpConnection(const HttpConnection&) = delete;
  HttpConnection& operator=(const HttpConnection&) = delete;

  bool Connected() const { return fd_ >= 0; }
  // Sends raw bytes as they are.
  bool SendRaw(const std::string& bytes);
  // Ends the sending side; replies can still be read.
  void CloseSending();
  // Reads one response; status 0 when the connection closed first.
  HttpReply ReadReply(bool withBody = true);
  HttpReply Request(const std::string& method, const std::string& target, const std::string& body = "",
                    const std::map<std::string, std::string>& headers = {});

 private:
  bool fill();
  int fd_ = -1;
  std::string buffer_;
};

// One request on a fresh connection.
HttpReply Fetch(int port, const std::string& method, const std::string& target, const std::string& body = "",
                const std::map<std::string, std::string>& headers = {});

}  // namespace nimbo::e2e
