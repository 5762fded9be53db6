/*
 * Tests Router dispatch: routes are tried in registration order, an empty method matches any
 * method, "{name}" segments are bound into req.vars, and a prefix route covers every path below
 * it. Unclean paths and trailing-slash mismatches redirect with 301 before any handler runs. A
 * path that matches with no route for its method gives 405, an unmatched path 404, and a route
 * needing more than the granted Right answers 403 without calling its handler.
 */
#include "explorer/router.h"

#include <gtest/gtest.h>

namespace nimbo::explorer {
namespace {

// Answers with the route's label and its bound variables.
Handler label(std::string name) {
  // The lambda keeps its own copy of the label; the expected bodies list the bound variables with
  // docID before indexName.
  return [name](http::Request& req, http::Response& resp) {
    resp.body = name;
    for (const auto& [key, value] : req.vars) resp.body += " " + key + "=" + value;
  };
}

class RouterTest : public ::testing::Test {
 protected:
  RouterTest() : router_(true) {
    router_.HandlePrefix("/static/", Right::kPublic, label("static"));
    router_.Handle("", "/", Right::kPublic, label("root"));
    router_.Handle("PUT", "/api/{indexName}", Right::kAdmin, label("create"));
    router_.Handle("GET", "/api/{indexName}", Right::kRead, label("get"));
    router_.Handle("GET", "/api", Right::kPublic, label("list"));
    router_.Handle("PUT", "/api/{indexName}/{docID}", Right::kAdmin, label("docput"));
    // Registered before the "{docID}" GET route, so GET "/api/books/_count" reaches count while
    // other literals such as "_search" fall through to docget; PUT has no such route and binds
    // "_count" as docID.
    router_.Handle("GET", "/api/{indexName}/_count", Right::kPublic, label("count"));
    router_.Handle("GET", "/api/{indexName}/{docID}", Right::kPublic, label("docget"));
    router_.Handle("GET", "/dir/", Right::kPublic, label("dir"));
  }

  // granted defaults to kAdmin, so dispatch tests pass every rights check.
  http::Response serve(const std::string& method, const std::string& path, const std::string& query = "",
                       Right granted = Right::kAdmin) {
    http::Request req;
    req.method = method;
    req.path = path;
    req.rawQuery = query;
    http::Response resp;
    router_.Serve(req, resp, granted);
    return resp;
  }

  Router router_;
};

TEST_F(RouterTest, FirstMatchingRouteWinsAndBindsVariables) {
  struct Case {
    const char* method;
    const char* path;
    const char* body;
  } cases[] = {
      {"GET", "/api/books", "get indexName=books"},
      {"PUT", "/api/books", "create indexName=books"},
      {"GET", "/api", "list"},
      {"GET", "/api/books/_count", "count indexName=books"},
      {"PUT", "/api/books/_count", "docput docID=_count indexName=books"},
      {"GET", "/api/books/_search", "docget docID=_search indexName=books"},
      {"DELETE", "/", "root"},
      {"POST", "/static/css/app.css", "static"},
      {"GET", "/dir/", "dir"},
  };
  for (const auto& c : cases) {
    auto resp = serve(c.method, c.path);
    EXPECT_EQ(resp.status, 200) << c.method << " " << c.path;
    EXPECT_EQ(resp.body, c.body) << c.method << " " << c.path;
  }
}

TEST_F(RouterTest, RedirectsNotFoundAndMethodNotAllowed) {
  struct Case {
    const char* method;
    const char* path;
    int status;
    const char* location;
  } cases[] = {
      {"GET", "/api/books/", 301, "/api/books"},
      {"GET", "/api/", 301, "/api"},
      {"GET", "/dir", 301, "/dir/"},
      {"GET", "/api//books", 301, "/api/books"},
      {"GET", "/api/./books", 301, "/api/books"},
      {"GET", "/api/x/../books/", 301, "/api/books/"},
      {"GET", "/static/../api", 301, "/api"},
      {"POST", "/api/books", 405, ""},
      {"GET", "/api/books/doc/extra", 404, ""},
      {"GET", "/elsewhere", 404, ""},
  };
  for (const auto& c : cases) {
    auto resp = serve(c.method, c.path);
    EXPECT_EQ(resp.status, c.status) << c.method << " " << c.path;
    EXPECT_EQ(resp.headers.Get("Location"), c.location) << c.method << " " << c.path;
  }
  // A 405 has an empty body while a 404 has a plain text one; a cleaning redirect keeps the raw
  // query.
  EXPECT_EQ(serve("POST", "/api/books").body, "");
  EXPECT_EQ(serve("GET", "/elsewhere").body, "404 page not found\n");
  EXPECT_EQ(serve("GET", "/api//books", "q=1").headers.Get("Location"), "/api/books?q=1");
}

TEST_F(RouterTest, ARouteNeedingMoreThanTheGrantAnswers403BeforeItsHandler) {
  struct Case {
    const char* method;
    const char* path;
    Right granted;
    int status;
  } cases[] = {
      {"PUT", "/api/books", Right::kAdmin, 200},   {"PUT", "/api/books", Right::kRead, 403},
      {"PUT", "/api/books/1", Right::kRead, 403},  {"GET", "/api/books", Right::kRead, 200},
      {"GET", "/static/x.css", Right::kPublic, 200},
      {"GET", "/api/books/1", Right::kPublic, 200},  // kPublic route
      // Redirects and unknown paths do not reach a handler and need no right.
      {"PUT", "/api/books/", Right::kRead, 301},   {"GET", "/elsewhere", Right::kPublic, 404},
  };
  for (const auto& c : cases) {
    auto resp = serve(c.method, c.path, "", c.granted);
    EXPECT_EQ(resp.status, c.status) << c.method << " " << c.path;
    // The 403 text is the same whichever right was missing.
    if (c.status == 403) {
      EXPECT_EQ(resp.body, "this key may only read and search\n");
      EXPECT_EQ(resp.headers.Get("Content-Type"), "text/plain; charset=utf-8");
    }
  }
}

}  // namespace
}  // namespace nimbo::explorer
