/*
 * Registers exact and prefix routes and dispatches each request to the first one whose path and
 * method fit. Serve first redirects unclean paths, then walks routes_ in registration order.
 * matchPath only tests each route; it is called a second time, with the request, just for the
 * chosen route so that path variables are bound once. A path that matched only under other methods
 * answers 405 instead of 404.
 */
#include "explorer/router.h"

#include "explorer/url_path.h"
#include "http/response.h"

namespace nimbo::explorer {
namespace {

// The path must start with "/", which is skipped. Empty elements are kept, so "/a/" gives ["a",
// ""] and "/" gives [""]; callers handle the trailing slash and the root themselves.
std::vector<std::string_view> splitSegments(std::string_view path) {
  std::vector<std::string_view> out;
  size_t i = 1;  // paths are rooted
  while (i <= path.size()) {
    size_t slash = path.find('/', i);
    if (slash == std::string_view::npos) slash = path.size();
    out.push_back(path.substr(i, slash - i));
    i = slash + 1;
  }
  return out;
}

// "{}" has nothing between the braces and so stays a literal segment.
bool isVariable(std::string_view segment) {
  return segment.size() > 2 && segment.front() == '{' && segment.back() == '}';
}

// The cleaned form of a request path, keeping a trailing slash.
std::string cleanRequestPath(std::string_view path) {
  if (path.empty()) return "/";
  // A path without a leading slash gains one and so differs from the request, which forces a
  // redirect. CleanPath drops a trailing slash, so it is put back: "/a//b/" cleans to "/a/b" and
  // returns as "/a/b/".
  std::string cleaned = CleanPath(path[0] == '/' ? path : "/" + std::string(path));
  if (path.back() == '/' && cleaned != "/") cleaned += '/';
  return cleaned;
}

}  // namespace

void Router::Handle(std::string method, std::string pattern, Right right, Handler handler, Body body) {
  Route route;
  route.method = std::move(method);
  route.right = right;
  route.body = body;
  // "/api/" splits to ["api", ""], and the empty tail is popped so the segment count matches the
  // trimmed request path. The root "/" splits to [""] and is cleared to zero segments, the same as
  // a request for "/".
  route.trailingSlash = pattern.size() > 1 && pattern.back() == '/';
  for (auto segment : splitSegments(pattern)) route.segments.emplace_back(segment);
  if (route.trailingSlash) route.segments.pop_back();
  if (pattern == "/") route.segments.clear();
  route.handler = std::move(handler);
  routes_.push_back(std::move(route));
}

void Router::HandlePrefix(std::string prefix, Right right, Handler handler) {
  Route route;
  route.isPrefix = true;
  route.right = right;
  route.prefix = std::move(prefix);
  route.handler = std::move(handler);
  routes_.push_back(std::move(route));
}

Router::PathMatch Router::matchPath(const Route& route, std::string_view path, http::Request* bind) const {
  if (route.isPrefix) return path.starts_with(route.prefix) ? PathMatch::kExact : PathMatch::kNone;

  const bool requestSlash = path.size() > 1 && path.back() == '/';
  std::string_view trimmed = requestSlash ? path.substr(0, path.size() - 1) : path;
  std::vector<std::string_view> segments;
  if (trimmed != "/") segments = splitSegments(trimmed);
  if (segments.size() != route.segments.size()) return PathMatch::kNone;
  for (size_t i = 0; i < segments.size(); ++i) {
    const std::string& expected = route.segments[i];
    if (isVariable(expected)) {
      if (segments[i].empty()) return PathMatch::kNone;
    } else if (segments[i] != expected) {
      return PathMatch::kNone;
    }
  }
  // A slash difference becomes a redirect only with strict slash; otherwise it is simply no match.
  if (requestSlash != route.trailingSlash && !strictSlash_) return PathMatch::kNone;
  // Binding runs only after every check has passed, and the braces are stripped to form the
  // variable name.
  if (bind != nullptr) {
    for (size_t i = 0; i < segments.size(); ++i) {
      const std::string& expected = route.segments[i];
      if (isVariable(expected)) bind->vars[expected.substr(1, expected.size() - 2)] = std::string(segments[i]);
    }
  }
  return requestSlash == route.trailingSlash ? PathMatch::kExact : PathMatch::kNeedsRedirect;
}

void Router::Serve(http::Request& req, http::Response& resp, Right granted) const {
  const std::string cleaned = cleanRequestPath(req.path);
  if (cleaned != req.path) {
    std::string location = cleaned;
    if (!req.rawQuery.empty()) location += "?" + req.rawQuery;
    return Redirect(resp, std::move(location), 301);
  }

  bool methodMismatch = false;
  for (const Route& route : routes_) {
    const PathMatch match = matchPath(route, req.path, nullptr);
    if (match == PathMatch::kNone) continue;
    // A route that fits this path under another method does not end the search, because a later
    // route may take this method.
    if (!route.method.empty() && route.method != req.method) {
      methodMismatch = true;
      continue;
    }
    if (match == PathMatch::kNeedsRedirect) {
      std::string location(req.path);
      if (route.trailingSlash) {
        location += '/';
      } else {
        location.pop_back();
      }
      if (!req.rawQuery.empty()) location += "?" + req.rawQuery;
      return Redirect(resp, std::move(location), 301);
    }
    // The right is checked before the body and before binding, so a forbidden request answers 403
    // even when its body was cut short.
    if (route.right > granted) return Forbidden(resp);
    if (req.bodyCutShort && route.body != Body::kMayBeCutShort) {
      return http::ShowError(resp, "request body cut short", 400);
    }
    matchPath(route, req.path, &req);
    return route.handler(req, resp);
  }
  if (methodMismatch) {
    resp.status = 405;
    return;
  }
  NotFound(resp);
}

void Redirect(http::Response& resp, std::string location, int status) {
  resp.status = status;
  resp.headers.Set("Location", std::move(location));
}

void NotFound(http::Response& resp) {
  resp.status = 404;
  resp.headers.Set("Content-Type", "text/plain; charset=utf-8");
  resp.headers.Set("X-Content-Type-Options", "nosniff");
  resp.body = "404 page not found\n";
}

void Forbidden(http::Response& resp) {
  http::ShowError(resp, "this key may only read and search", 403);
}

}  // namespace nimbo::explorer
