#pragma once
// HTTP request and response as the router, the handlers and the static file
// server see them: plain values, independent of the network library that
// carries them. The server fills a Request, passes it down, and writes the
// Response back.

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nimbo::http {

// Header fields in arrival order; names compare case-insensitively.
class Headers {
 public:
  // The first value of `name`, or empty.
  std::string_view Get(std::string_view name) const;
  bool Has(std::string_view name) const;
  // Replaces every value of `name` by `value`.
  void Set(std::string_view name, std::string value);
  void Add(std::string name, std::string value);
  void Remove(std::string_view name);

  const std::vector<std::pair<std::string, std::string>>& fields() const { return fields_; }

 private:
  std::vector<std::pair<std::string, std::string>> fields_;
};

struct Request {
  std::string method;   // "GET", "PUT", ...
  std::string path;     // percent-decoded path, without the query
  std::string rawPath;  // the path as it arrived
  std::string rawQuery; // after "?", undecoded
  Headers headers;
  std::string body;     // read whole before the handler runs
  // The peer ended the connection before the body it announced was
  // complete; `body` holds what arrived.
  bool bodyCutShort = false;
  // Path variables bound by the router ("indexName", "docID", ...).
  std::map<std::string, std::string, std::less<>> vars;

  // The variable's value, or empty when the route has no such variable.
  std::string_view Var(std::string_view name) const {
    auto it = vars.find(name);
    return it == vars.end() ? std::string_view() : std::string_view(it->second);
  }
};

struct Response {
  int status = 200;
  Headers headers;
  std::string body;
  // Set when the response must not be sent: the connection is dropped
  // without a complete answer.
  bool abort = false;
};

}  // namespace nimbo::http
