#pragma once
// Request routing: routes are tried in registration order and the first
// whose path pattern and method both match handles the request.
//
// - Exact patterns ("/api/{indexName}/{docID}") bind one non-empty path
//   segment per variable. With strict slash on, a request that differs from
//   an exact pattern only by a trailing "/" is redirected (301) to the
//   pattern's form.
// - Prefix routes match any path that starts with their prefix.
// - Unclean paths ("//", "." or ".." segments) are redirected (301) to
//   their cleaned form first.
// - No path matches: 404 "404 page not found". A path matches but no route
//   of it allows the method: 405 with an empty body.
// - A request whose body was cut short reaches only routes registered to
//   take partial bodies; any other answers 400 "request body cut short".
// - Every route states the right it needs; a request granted less than
//   that answers 403 before its handler runs.
//
// Routes are registered before serving starts and only read afterwards.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/message.h"

namespace nimbo::explorer {

using Handler = std::function<void(http::Request&, http::Response&)>;

// What a route needs of the caller, in increasing order: anyone, a key that
// may read and search, a key that may change indexes.
enum class Right { kPublic, kRead, kAdmin };

class Router {
 public:
  explicit Router(bool strictSlash) : strictSlash_(strictSlash) {}

  enum class Body { kWhole, kMayBeCutShort };

  // `method` empty: any method.
  void Handle(std::string method, std::string pattern, Right right, Handler handler, Body body = Body::kWhole);
  void HandlePrefix(std::string prefix, Right right, Handler handler);

  // `granted`: the most the caller may do; a matching route that needs more
  // answers 403. Callers that check no keys grant kAdmin.
  void Serve(http::Request& req, http::Response& resp, Right granted = Right::kAdmin) const;

 private:
  struct Route {
    std::string method;
    std::vector<std::string> segments;  // exact routes: "{name}" binds a variable
    std::string prefix;                 // prefix routes only
    bool isPrefix = false;
    bool trailingSlash = false;         // exact pattern ends in "/"
    Right right = Right::kAdmin;
    Body body = Body::kWhole;
    Handler handler;
  };
  enum class PathMatch { kNone, kExact, kNeedsRedirect };

  PathMatch matchPath(const Route& route, std::string_view path, http::Request* bind) const;

  bool strictSlash_;
  std::vector<Route> routes_;
};

// Writes a redirect with `location` and the status.
void Redirect(http::Response& resp, std::string location, int status);
// 404 "404 page not found" as plain text.
void NotFound(http::Response& resp);
// 403 for a key that may read and search but not change anything.
void Forbidden(http::Response& resp);

}  // namespace nimbo::explorer
