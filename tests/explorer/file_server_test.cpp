/*
 * Tests ServeFile against an in-memory asset table built from gzip-compressed fixture files named
 * under "static/", all stamped with the same modification time, while the served paths leave that
 * prefix out. Every test goes through the serve helper, which builds a request from a method,
 * headers and raw query, can put an Etag on the response first, and returns what ServeFile wrote.
 * The cases cover plain files and HEAD, redirects to the canonical path, index pages, directory
 * listings, plain-text failures and conditional requests. A last test checks ContentTypeFor on its
 * own, by name and by content.
 */
#include "explorer/file_server.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "explorer/content_type.h"
#include "gzip_fixture.h"

namespace nimbo::explorer {
namespace {

using ::testing::HasSubstr;

constexpr int64_t kTime = 784111777;  // Sun, 06 Nov 1994 08:49:37 GMT
// Text form of kTime for Last-Modified and If-Modified-Since; the conditional cases also use it
// moved one second earlier or to a later day.
constexpr std::string_view kTimeText = "Sun, 06 Nov 1994 08:49:37 GMT";

class FileServerTest : public ::testing::Test {
 protected:
  // The odd names test escaping in listings. The two AddRaw entries store bytes that are not valid
  // gzip, so reading them fails: one is served as a file, the other as a directory's index page.
  FileServerTest()
      : fs_(NewAssetFileSystem(fixture_.Add("static/index.html", "<p>home</p>", kTime)
                                   .Add("static/css/app.css", "body{}", kTime)
                                   .Add("static/css/<b>&'\".css", "x", kTime)
                                   .Add("static/css/a:b.css", "x", kTime)
                                   .Add("static/css/theme/dark.css", "x", kTime)
                                   .Add("static/docs/index.html", "<p>docs</p>", kTime)
                                   .AddRaw("static/broken.js", "\x1f\x8b broken", kTime)
                                   .AddRaw("static/bad/index.html", "\x1f\x8b broken", kTime)
                                   .Build())) {}

  // ServeFile gets a response that already carries the given etag, and its conditional checks
  // compare against it; an empty etag leaves the header unset.
  http::Response serve(std::string_view path, std::string method = "GET",
                       std::vector<std::pair<std::string, std::string>> headers = {},
                       std::string_view etag = "", std::string rawQuery = "") {
    http::Request req;
    req.method = std::move(method);
    req.rawQuery = std::move(rawQuery);
    for (auto& [name, value] : headers) req.headers.Add(name, value);
    http::Response resp;
    if (!etag.empty()) resp.headers.Set("Etag", std::string(etag));
    ServeFile(*fs_, req, path, resp);
    return resp;
  }

  // Declared before fs_, so it is constructed before the fs_ initializer calls Add on it and
  // destroyed after fs_; it owns the bytes that the table's entries borrow.
  testing::FixtureTable fixture_;
  std::unique_ptr<FileSystem> fs_;
};

TEST_F(FileServerTest, ServesAFileWithItsHeaders) {
  // All three spellings clean to the same file and are served with 200 and no redirect, even with
  // a missing leading slash or a "//" and "theme/.." detour.
  for (std::string_view path : {"/css/app.css", "css/app.css", "/css//theme/../app.css"}) {
    http::Response resp = serve(path);
    EXPECT_EQ(resp.status, 200) << path;
    EXPECT_EQ(resp.body, "body{}") << path;
    EXPECT_EQ(resp.headers.Get("Content-Type"), "text/css; charset=utf-8");
    EXPECT_EQ(resp.headers.Get("Last-Modified"), kTimeText);
  }

  // The server measures the body for "Content-Length" and leaves it out.
  http::Response head = serve("/css/app.css", "HEAD");
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.body, "body{}");
  EXPECT_EQ(head.headers.Get("Content-Type"), "text/css; charset=utf-8");
}

TEST_F(FileServerTest, RedirectsRelativeToTheRequest) {
  struct Case {
    std::string_view path;
    std::string rawQuery;
    std::string_view location;
  };
  // Each Location is relative to the request's last element: an index.html path goes to "./", a
  // directory without its trailing slash gets its base name plus "/", and a file asked for with a
  // trailing slash goes up with "../" and its name. A non-empty raw query follows after "?".
  const Case cases[] = {
      {"/index.html", "", "./"},
      {"index.html", "", "./"},
      {"/docs/index.html", "q=1", "./?q=1"},
      // Even a file that does not exist: the page is always its directory.
      {"/nope/index.html", "", "./"},
      {"/css", "", "css/"},
      {"/css/theme", "v=2", "theme/?v=2"},
      {"/css/app.css/", "", "../app.css"},
  };
  for (const Case& c : cases) {
    http::Response resp = serve(c.path, "GET", {}, "", c.rawQuery);
    EXPECT_EQ(resp.status, 301) << c.path;
    EXPECT_EQ(resp.headers.Get("Location"), c.location) << c.path;
    EXPECT_EQ(resp.body, "") << c.path;
  }
}

TEST_F(FileServerTest, DirectoryAnswersItsIndexPage) {
  // The empty path and "/" both answer static/index.html with 200 rather than a redirect.
  for (std::string_view path : {"", "/"}) {
    http::Response root = serve(path);
    EXPECT_EQ(root.status, 200) << path;
    EXPECT_EQ(root.body, "<p>home</p>");
    EXPECT_EQ(root.headers.Get("Content-Type"), "text/html; charset=utf-8");
  }
  EXPECT_EQ(serve("/docs/").body, "<p>docs</p>");
}

TEST_F(FileServerTest, DirectoryWithoutIndexIsListedSortedAndEscaped) {
  // Entries come sorted by name ("<" before "a"), a subdirectory gets a trailing slash, the href
  // is percent-escaped and the text HTML-escaped. The colon is escaped in the href so "a:b.css"
  // cannot be read as a URL scheme.
  http::Response resp = serve("/css/");
  EXPECT_EQ(resp.status, 200);
  EXPECT_EQ(resp.headers.Get("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(resp.body,
            "<!doctype html>\n<meta name=\"viewport\" content=\"width=device-width\">\n<pre>\n"
            "<a href=\"%3Cb%3E%26%27%22.css\">&lt;b&gt;&amp;&#39;&#34;.css</a>\n"
            "<a href=\"a%3Ab.css\">a:b.css</a>\n"
            "<a href=\"app.css\">app.css</a>\n"
            "<a href=\"theme/\">theme/</a>\n"
            "</pre>\n");
}

TEST_F(FileServerTest, FailuresArePlainText) {
  // The etag put on the response must be gone on a 404, so the error page carries no validator of
  // a file.
  http::Response missing = serve("/nope.js", "GET", {}, "\"v1\"");
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.body, "404 page not found\n");
  EXPECT_EQ(missing.headers.Get("Content-Type"), "text/plain; charset=utf-8");
  EXPECT_EQ(missing.headers.Get("X-Content-Type-Options"), "nosniff");
  EXPECT_FALSE(missing.headers.Has("Etag"));

  http::Response broken = serve("/broken.js");
  EXPECT_EQ(broken.status, 500);
  // The message quotes the stored name with its "static/" prefix and the read error as the table
  // reports it.
  EXPECT_EQ(broken.body,
            "Asset static/broken.js can't read by error: Read \"static/broken.js\": gzip: invalid header\n");
  EXPECT_EQ(broken.headers.Get("Content-Type"), "text/plain; charset=utf-8");
  EXPECT_EQ(broken.headers.Get("X-Content-Type-Options"), "nosniff");

  // A directory whose index page cannot be read is a fault too, not a
  // reason to list it.
  EXPECT_EQ(serve("/bad/").status, 500);
}

TEST_F(FileServerTest, ConditionalRequests) {
  using Headers = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    std::string name;
    std::string method;
    Headers headers;
    std::string_view etag;
    int status;
  };
  // An If-None-Match tag is compared weakly, so W/ matches, "*" matches anything, and an unquoted
  // tag never matches even when equal. A match answers 304 to GET and HEAD but 412 to POST.
  // If-Modified-Since is weighed only when If-None-Match is absent, counts whole seconds, and is
  // ignored when it cannot be parsed. A failing If-Match or If-Unmodified-Since gives 412 to a GET
  // as well.
  const Case cases[] = {
      {"etag matches", "GET", {{"If-None-Match", "\"v1\""}}, "\"v1\"", 304},
      {"etag in a list", "HEAD", {{"If-None-Match", "\"a\", W/\"v1\""}}, "\"v1\"", 304},
      {"weak etag matches", "GET", {{"If-None-Match", "W/\"v1\""}}, "\"v1\"", 304},
      {"any etag", "GET", {{"If-None-Match", "*"}}, "\"v1\"", 304},
      {"other etag", "GET", {{"If-None-Match", "\"v2\""}}, "\"v1\"", 200},
      {"unquoted flag never matches", "GET", {{"If-None-Match", "v1"}}, "v1", 200},
      {"no etag on the response", "GET", {{"If-None-Match", "\"v1\""}}, "", 200},
      {"etag match on a write", "POST", {{"If-None-Match", "\"v1\""}}, "\"v1\"", 412},
      {"unchanged since that second", "GET", {{"If-Modified-Since", std::string(kTimeText)}}, "", 304},
      {"unchanged since later", "GET", {{"If-Modified-Since", "Mon, 07 Nov 1994 00:00:00 GMT"}}, "", 304},
      {"changed since earlier", "GET", {{"If-Modified-Since", "Sun, 06 Nov 1994 08:49:36 GMT"}}, "", 200},
      {"unreadable date", "GET", {{"If-Modified-Since", "recently"}}, "", 200},
      {"etag decides over the date",
       "GET",
       {{"If-None-Match", "\"v2\""}, {"If-Modified-Since", std::string(kTimeText)}},
       "\"v1\"",
       200},
      {"if-match fails", "GET", {{"If-Match", "\"v2\""}}, "\"v1\"", 412},
      {"if-match holds", "GET", {{"If-Match", "\"v1\""}}, "\"v1\"", 200},
      {"modified after", "GET", {{"If-Unmodified-Since", "Sun, 06 Nov 1994 08:49:36 GMT"}}, "", 412},
  };
  for (const Case& c : cases) {
    http::Response resp = serve("/css/app.css", c.method, c.headers, c.etag);
    EXPECT_EQ(resp.status, c.status) << c.name;
    // A 304 has no body and no Content-Type; it keeps the Etag when one was set, and otherwise
    // Last-Modified.
    if (c.status == 304) {
      EXPECT_EQ(resp.body, "") << c.name;
      EXPECT_FALSE(resp.headers.Has("Content-Type")) << c.name;
      // A client holding the tag needs nothing else to validate with.
      EXPECT_EQ(resp.headers.Has("Last-Modified"), c.etag.empty()) << c.name;
      if (!c.etag.empty()) {
        EXPECT_EQ(resp.headers.Get("Etag"), c.etag) << c.name;
      }
    }
  }
}

TEST_F(FileServerTest, ListingsHonourIfModifiedSinceOnlyWhenTheyHaveATime) {
  // Directories of an asset table have no time, so they are always sent.
  http::Response resp = serve("/css/", "GET", {{"If-Modified-Since", std::string(kTimeText)}});
  EXPECT_EQ(resp.status, 200);
  // With no time there is no Last-Modified header to write either.
  EXPECT_FALSE(resp.headers.Has("Last-Modified"));
}

TEST(ContentType, ByExtensionThenByContent) {
  struct Case {
    std::string_view name, content, type;
  };
  // The cases with empty content are decided by extension alone, matched without regard to case as
  // "app.CSS" shows. LICENSE and blob have no extension, so their content decides between text and
  // binary; "dir.v2/LICENSE" checks that a dot in a directory name is not taken as the file's
  // extension.
  const Case cases[] = {
      {"index.html", "", "text/html; charset=utf-8"},
      {"app.CSS", "", "text/css; charset=utf-8"},
      {"app.js", "", "text/javascript; charset=utf-8"},
      {"bower.json", "", "application/json"},
      {"angular.min.js.map", "", "application/json"},
      {"nimbo.png", "", "image/png"},
      {"favicon.ico", "", "image/x-icon"},
      {"glyphs.svg", "", "image/svg+xml"},
      {"glyphs.ttf", "", "font/ttf"},
      {"glyphs.eot", "", "application/vnd.ms-fontobject"},
      {"glyphs.woff", "", "font/woff"},
      {"README.md", "", "text/markdown; charset=utf-8"},
      {"notes.txt", "", "text/plain; charset=utf-8"},
      {"angular.min.js.gzip", "\x1f\x8b", "application/x-gzip"},
      {"LICENSE", "The MIT License\n", "text/plain; charset=utf-8"},
      {"dir.v2/LICENSE", "The MIT License\n", "text/plain; charset=utf-8"},
      {"blob", std::string_view("\x00\x01\x02", 3), "application/octet-stream"},
  };
  for (const Case& c : cases) EXPECT_EQ(ContentTypeFor(c.name, c.content), c.type) << c.name;
}

}  // namespace
}  // namespace nimbo::explorer
