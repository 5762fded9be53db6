// Black-box tests of the explorer program over HTTP.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "explorer_process.h"
#include "http_client.h"

namespace nimbo::e2e {
namespace {

// Returns the whole file as one string; used to compare the bytes the explorer wrote into its data
// directory.
std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// One explorer over an empty data directory, shared by the read-only
// tests of this suite.
class ExplorerTest : public ::testing::Test {
 protected:
  // Started once for the suite. -staticEtag pins the static ETag to "v1", and -maxBodyBytes 4096
  // makes the 5000-byte body used later too large.
  static void SetUpTestSuite() {
    data_ = new TempDir();
    explorer_ = new ExplorerProcess({"-dataDir", data_->path(), "-staticEtag", "\"v1\"", "-maxBodyBytes", "4096"});
  }
  // The process goes first; its destructor kills the explorer and waits for it before the
  // directory it writes into is removed.
  static void TearDownTestSuite() {
    delete explorer_;
    delete data_;
  }
  // Each test stops at once if the shared process has died, and shows its standard error.
  void SetUp() override { ASSERT_TRUE(explorer_->Running()) << explorer_->Stderr(); }

  static HttpReply get(const std::string& target, const std::map<std::string, std::string>& headers = {}) {
    return Fetch(explorer_->port(), "GET", target, "", headers);
  }
  static HttpReply call(const std::string& method, const std::string& target, const std::string& body = "") {
    return Fetch(explorer_->port(), method, target, body);
  }

  // Raw pointers, because the suite-level setup and teardown are static; both are created in
  // SetUpTestSuite and freed in TearDownTestSuite.
  static TempDir* data_;
  static ExplorerProcess* explorer_;
};
TempDir* ExplorerTest::data_ = nullptr;
ExplorerProcess* ExplorerTest::explorer_ = nullptr;

TEST_F(ExplorerTest, InterfacePagesAndRedirects) {
  // The root redirects to index.html, which redirects to "./", the /static/ directory that serves
  // the page itself.
  auto root = get("/");
  EXPECT_EQ(root.status, 302);
  EXPECT_EQ(root.Header("location"), "/static/index.html");

  auto index = get("/static/index.html");
  EXPECT_EQ(index.status, 301);
  EXPECT_EQ(index.Header("location"), "./");

  auto page = get("/static/");
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("<html"), std::string::npos);
  EXPECT_EQ(page.Header("content-type"), "text/html; charset=utf-8");
  EXPECT_EQ(page.Header("etag"), "\"v1\"");

  // Client-side routes of the page answer with the page's body, but without the static ETag.
  for (const char* path : {"/indexes/books/query", "/monitor/", "/overview", "/indexes"}) {
    auto reply = get(path);
    EXPECT_EQ(reply.status, 200) << path;
    EXPECT_EQ(reply.body, page.body) << path;
    EXPECT_EQ(reply.Header("etag"), "") << path;
  }
}

TEST_F(ExplorerTest, StaticFilesHonourEtagAndTemplateAlias) {
  auto script = get("/static/lib/angular/angular.min.js");
  ASSERT_EQ(script.status, 200);
  EXPECT_EQ(script.Header("etag"), "\"v1\"");
  EXPECT_NE(script.Header("last-modified"), "");
  // Either validator alone earns a 304: the ETag fixed by -staticEtag, or the Last-Modified value
  // the first reply gave.
  EXPECT_EQ(get("/static/lib/angular/angular.min.js", {{"If-None-Match", "\"v1\""}}).status, 304);
  EXPECT_EQ(get("/static/lib/angular/angular.min.js", {{"If-Modified-Since", script.Header("last-modified")}}).status,
            304);

  // /template/ serves the same files as /static/.
  auto viaTemplate = get("/template/lib/angular/angular.min.js");
  EXPECT_EQ(viaTemplate.status, 200);
  EXPECT_EQ(viaTemplate.body, script.body);

  auto missing = get("/static/no/such/file.js");
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.body, "404 page not found\n");
}

TEST_F(ExplorerTest, RouterStatusCodes) {
  auto unknown = get("/nothing/here");
  EXPECT_EQ(unknown.status, 404);
  EXPECT_EQ(unknown.body, "404 page not found\n");

  // A known path asked with a method it does not take answers 405 with an empty body rather than
  // 404.
  auto wrongMethod = call("POST", "/api/books", "{}");
  EXPECT_EQ(wrongMethod.status, 405);
  EXPECT_EQ(wrongMethod.body, "");

  // A trailing slash, a doubled slash and dot segments each get a 301 to the cleaned path, instead
  // of reaching a handler.
  auto trailing = get("/api/books/");
  EXPECT_EQ(trailing.status, 301);
  EXPECT_EQ(trailing.Header("location"), "/api/books");

  auto doubled = get("/api//books");
  EXPECT_EQ(doubled.status, 301);
  EXPECT_EQ(doubled.Header("location"), "/api/books");

  auto dots = get("/api/books/../other/_count");
  EXPECT_EQ(dots.status, 301);
  EXPECT_EQ(dots.Header("location"), "/api/other/_count");
}

TEST_F(ExplorerTest, ListAndMissingIndexAnswers) {
  auto list = get("/api");
  EXPECT_EQ(list.status, 200);
  EXPECT_EQ(list.body, "{\"status\":\"ok\",\"indexes\":[]}\n");
  EXPECT_EQ(list.Header("content-type"), "application/json");
  EXPECT_EQ(list.Header("cache-control"), "no-cache");

  struct Case {
    const char* method;
    const char* target;
    const char* body;
  } cases[] = {
      {"GET", "/api/nope", ""},          {"DELETE", "/api/nope", ""},          {"GET", "/api/nope/_count", ""},
      {"GET", "/api/nope/_fields", ""},  {"GET", "/api/nope/doc1", ""},        {"PUT", "/api/nope/doc1", "{}"},
      {"DELETE", "/api/nope/doc1", ""},  {"POST", "/api/nope/_search", "{}"},  {"GET", "/api/nope/doc1/_debug", ""},
      {"GET", "/api/nope/_search", ""},
  };
  // Every route that names an index gives the same plain-text 404 when the index does not exist,
  // whatever the method.
  for (const auto& c : cases) {
    auto reply = call(c.method, c.target, c.body);
    EXPECT_EQ(reply.status, 404) << c.method << " " << c.target;
    EXPECT_EQ(reply.body, "no such index 'nope'\n") << c.method << " " << c.target;
    EXPECT_EQ(reply.Header("content-type"), "text/plain; charset=utf-8");
    EXPECT_EQ(reply.Header("x-content-type-options"), "nosniff");
  }
}

TEST_F(ExplorerTest, CreateWritesMetadataThenRefusesSecondCreate) {
  // Creating an index writes index_meta.json with its storage and index type.
  auto first = call("PUT", "/api/books");
  EXPECT_EQ(first.status, 200) << first.body;
  EXPECT_EQ(readFile(data_->path() + "/books/index_meta.json"), R"({"storage":"karst","index_type":"tessel"})");

  auto second = call("PUT", "/api/books");
  // A second create on the same name fails with 500 because the path already exists; the list
  // still names the index once.
  EXPECT_EQ(second.status, 500);
  EXPECT_EQ(second.body, "error creating index: cannot create new index, path already exists\n");
  EXPECT_EQ(get("/api").body, "{\"status\":\"ok\",\"indexes\":[\"books\"]}\n");

  // An invalid mapping is refused before anything is written.
  auto invalid = call("PUT", "/api/other", R"({"default_analyzer":"no-such-analyzer"})");
  EXPECT_EQ(invalid.status, 500);
  EXPECT_EQ(invalid.body, "error creating index: no analyzer with name or type 'no-such-analyzer' registered\n");
  // The refused create leaves no directory behind.
  EXPECT_FALSE(std::filesystem::exists(data_->path() + "/other"));
}

TEST_F(ExplorerTest, BadMappingAndHostileIndexNames) {
  auto badJson = call("PUT", "/api/fresh", "{not json");
  EXPECT_EQ(badJson.status, 400);
  EXPECT_EQ(badJson.body.rfind("error parsing index mapping: ", 0), 0u) << badJson.body;
  // A body that is not JSON gets 400 and creates no directory.
  EXPECT_FALSE(std::filesystem::exists(data_->path() + "/fresh"));

  // An encoded backslash, an encoded NUL, a 300-character name and a byte that is not valid UTF-8
  // are each refused with 400.
  for (const std::string& name : std::vector<std::string>{"a%5Cb", "a%00b", std::string(300, 'n'), "bad%FFutf8"}) {
    auto reply = call("PUT", "/api/" + name);
    EXPECT_EQ(reply.status, 400) << name;
    EXPECT_EQ(reply.body.rfind("invalid index name ", 0), 0u) << reply.body;
  }
  // Encoded separators and dot segments are cleaned into other paths and
  // redirected, never used as names.
  EXPECT_EQ(call("PUT", "/api/..%2F..%2Fescape").status, 301);
  EXPECT_EQ(call("PUT", "/api/%2E%2E").status, 301);
  // Nothing named escape appears beside the data directory.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(data_->path()).parent_path() / "escape"));
}

TEST_F(ExplorerTest, AliasActionErrors) {
  struct Case {
    std::string body;
    std::string answer;
  } cases[] = {
      {"", "request body must contain alias actions\n"},
      {"{\"alias\":", "error parsing alias actions: unexpected end of JSON input\n"},
      {R"({"alias":"a","remove":["x"]})", "error updating alias: cannot remove indexes from a new alias\n"},
      {R"({"alias":"a","add":["ghost"]})", "error updating alias: index named 'ghost' does not exist\n"},
  };
  // Every malformed or impossible alias action answers 400 with its own message.
  for (const auto& c : cases) {
    auto reply = call("POST", "/api/_aliases", c.body);
    EXPECT_EQ(reply.status, 400) << c.body;
    EXPECT_EQ(reply.body, c.answer) << c.body;
  }
}

TEST_F(ExplorerTest, DebugVars) {
  auto vars = get("/debug/vars");
  EXPECT_EQ(vars.status, 200);
  EXPECT_EQ(vars.Header("content-type"), "application/json; charset=utf-8");
  // The body starts with the command line, includes memory statistics, and then a nimbo section
  // with boot time and an empty index map.
  EXPECT_EQ(vars.body.rfind("{\n\"cmdline\": [", 0), 0u) << vars.body;
  EXPECT_NE(vars.body.find("\"Alloc\":"), std::string::npos);
  EXPECT_NE(vars.body.find("\"PauseTotalNs\":"), std::string::npos);
  EXPECT_NE(vars.body.find(",\n\"nimbo\": {\"bootDuration\":"), std::string::npos);
  EXPECT_NE(vars.body.find("\"indexes\":{}"), std::string::npos);
}

TEST_F(ExplorerTest, BadRequestsGetClientErrorsAndServerGoesOn) {
  auto tooBig = call("PUT", "/api/books/doc", std::string(5000, 'x'));
  // 5000 bytes exceed the 4096 set by -maxBodyBytes, so the server answers 413.
  EXPECT_EQ(tooBig.status, 413);

  HttpConnection garbage(explorer_->port());
  // Bytes that form no request line get 400 on their own connection.
  ASSERT_TRUE(garbage.SendRaw("THIS IS NOT HTTP\r\n\r\n"));
  EXPECT_EQ(garbage.ReadReply().status, 400);

  HttpConnection truncated(explorer_->port());
  // Content-Length promises 100 bytes but only 4 follow, so the server keeps waiting on this
  // connection.
  ASSERT_TRUE(truncated.SendRaw("PUT /api/books/doc HTTP/1.1\r\nContent-Length: 100\r\n\r\n{\"a\""));
  // The half-sent request holds its own connection only.
  EXPECT_EQ(get("/api").status, 200);
  EXPECT_TRUE(explorer_->Running());
}

TEST_F(ExplorerTest, KeepAliveCarriesManyRequests) {
  HttpConnection connection(explorer_->port());
  // Twenty requests in a row on one connection show the server keeps it open after each answer.
  for (int i = 0; i < 20; ++i) {
    auto reply = connection.Request("GET", "/api");
    ASSERT_EQ(reply.status, 200) << i;
    EXPECT_EQ(reply.body, "{\"status\":\"ok\",\"indexes\":[]}\n");
  }
  // HEAD is a method of its own: API routes answer GET only.
  EXPECT_EQ(connection.Request("HEAD", "/api").status, 405);
  auto head = connection.Request("HEAD", "/static/");
  EXPECT_EQ(head.status, 200);
  // HEAD on a static page still reports the page's length.
  EXPECT_NE(head.Header("content-length"), "0");
  EXPECT_EQ(connection.Request("GET", "/api").status, 200);
}

TEST_F(ExplorerTest, IdleClientsDoNotBlockOthers) {
  std::vector<std::unique_ptr<HttpConnection>> idle;
  // Sixty-four connections each send an unfinished request line; the fresh request must still be
  // answered, so waiting clients do not stall others.
  for (int i = 0; i < 64; ++i) {
    idle.push_back(std::make_unique<HttpConnection>(explorer_->port()));
    idle.back()->SendRaw("GET /api HTTP/1.1\r\n");  // never finished
  }
  EXPECT_EQ(get("/api").status, 200);
}

TEST(ExplorerStartup, ScansDataDirectoryAndSkipsWhatIsNotAnIndex) {
  TempDir data;
  // A plain file and an empty directory sit in the data directory. The empty directory fails to
  // open for want of metadata, the file is skipped, and the server still starts with no indexes.
  std::ofstream(data.path() + "/plain.txt") << "not an index";
  std::filesystem::create_directory(data.path() + "/empty");
  ExplorerProcess explorer({"-dataDir", data.path()});
  ASSERT_TRUE(explorer.Running()) << explorer.Stderr();
  const std::string log = explorer.Stderr();
  EXPECT_NE(log.find("error opening index " + data.path() + "/empty: cannot open index, metadata missing"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("not registering " + data.path() + "/plain.txt, skipping"), std::string::npos) << log;
  EXPECT_NE(log.find("Listening on 127.0.0.1:"), std::string::npos) << log;
  // Every line starts with the date and time.
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    // Checks the separators of a year/month/day hour:minute:second prefix at positions 4, 7, 10,
    // 13 and 19, followed by a space.
    EXPECT_TRUE(line.size() > 20 && line[4] == '/' && line[7] == '/' && line[10] == ' ' && line[13] == ':' &&
                line[19] == ' ')
        << line;
  }
  EXPECT_EQ(Fetch(explorer.port(), "GET", "/api").body, "{\"status\":\"ok\",\"indexes\":[]}\n");
}

TEST(ExplorerStartup, StaticDirectoriesReplaceTheBuiltInFiles) {
  TempDir data;
  TempDir web;
  TempDir editor;
  std::ofstream(web.path() + "/index.html") << "<html>own page</html>";
  std::ofstream(editor.path() + "/editor.css") << "body{}";
  // -static replaces the built-in page, so /monitor/ also serves the test's own index.html;
  // -staticNimboMapping serves its directory under /static-nimbo-mapping/.
  ExplorerProcess explorer({"-dataDir", data.path(), "-static", web.path(), "-staticNimboMapping", editor.path()});
  ASSERT_TRUE(explorer.Running()) << explorer.Stderr();
  EXPECT_EQ(Fetch(explorer.port(), "GET", "/static/").body, "<html>own page</html>");
  EXPECT_EQ(Fetch(explorer.port(), "GET", "/monitor/").body, "<html>own page</html>");
  EXPECT_EQ(Fetch(explorer.port(), "GET", "/static-nimbo-mapping/editor.css").body, "body{}");
  // A path that climbs out of the static directory is redirected to its cleaned form, not read.
  EXPECT_EQ(Fetch(explorer.port(), "GET", "/static/../../etc/passwd").status, 301);
  const std::string log = explorer.Stderr();
  EXPECT_NE(log.find("using static resources from " + web.path()), std::string::npos) << log;
  EXPECT_NE(log.find("using static-nimbo-mapping resources from " + editor.path()), std::string::npos) << log;

  // A flag naming no directory is ignored without a message.
  ExplorerProcess fallback({"-dataDir", data.path(), "-static", web.path() + "/missing"});
  ASSERT_TRUE(fallback.Running());
  // With the directory missing, the built-in page is served instead of the test's own one.
  EXPECT_NE(Fetch(fallback.port(), "GET", "/static/").body, "<html>own page</html>");
  EXPECT_EQ(fallback.Stderr().find("using static"), std::string::npos);
}

TEST(ExplorerStartup, TokenMapFilesComeOnlyFromTheConfiguredDirectory) {
  TempDir data;
  TempDir maps;
  std::ofstream(maps.path() + "/words.txt") << "alpha\nbeta\n";
  // Builds a mapping whose custom token map reads the named file.
  auto mappingWith = [](std::string_view file) {
    return R"({"analysis":{"token_maps":{"m":{"type":"custom","filename":")" + std::string(file) + R"("}}}})";
  };
  ExplorerProcess configured({"-dataDir", data.path(), "-tokenMapDir", maps.path()});
  ASSERT_TRUE(configured.Running()) << configured.Stderr();
  // A file inside the -tokenMapDir directory validates.
  auto inside = Fetch(configured.port(), "POST", "/api/_validateMapping", mappingWith("words.txt"));
  EXPECT_EQ(inside.status, 200) << inside.body;
  // A path leading outside that directory is refused with 400, and no index directory is created.
  auto outside = Fetch(configured.port(), "PUT", "/api/escapes", mappingWith("../words.txt"));
  EXPECT_EQ(outside.status, 400);
  EXPECT_NE(outside.body.find("token map file '../words.txt' must be a relative path inside the token map directory"),
            std::string::npos)
      << outside.body;
  EXPECT_FALSE(std::filesystem::exists(data.path() + "/escapes"));

  ExplorerProcess unconfigured({"-dataDir", data.path()});
  ASSERT_TRUE(unconfigured.Running()) << unconfigured.Stderr();
  // Without -tokenMapDir, any token map file is refused, even one that would exist.
  auto refused = Fetch(unconfigured.port(), "POST", "/api/_validateMapping", mappingWith("words.txt"));
  EXPECT_EQ(refused.status, 400);
  EXPECT_NE(refused.body.find("token map file 'words.txt' refused: no token map directory is configured"),
            std::string::npos)
      << refused.body;
}

TEST(ExplorerStartup, ExitStatuses) {
  TempDir data;
  {
    // A missing data directory ends the process with 1, and the directory is not created.
    ExplorerProcess missing({"-dataDir", data.path() + "/missing"});
    EXPECT_EQ(missing.Wait(), 1);
    EXPECT_NE(missing.Stderr().find("error reading data dir: "), std::string::npos) << missing.Stderr();
    EXPECT_FALSE(std::filesystem::exists(data.path() + "/missing"));
  }
  {
    // No -addr is added and the constructor does not wait for a port; -h prints the flag usage and
    // exits 0.
    ExplorerProcess help({"-h"}, /*addAddr=*/false);
    EXPECT_EQ(help.Wait(), 0);
    EXPECT_NE(help.Stderr().find("  -addr string\n    \thttp listen address (default \":8095\")\n"),
              std::string::npos)
        << help.Stderr();
    EXPECT_NE(help.Stderr().find("  -staticEtag string\n    \toptional static etag value.\n"), std::string::npos);
  }
  {
    ExplorerProcess bogus({"--bogus=1"}, /*addAddr=*/false);
    // An unknown flag exits 2, and the output starts with the parser's message followed by the
    // usage.
    EXPECT_EQ(bogus.Wait(), 2);
    EXPECT_EQ(bogus.Stderr().rfind("flag provided but not defined: -bogus\nUsage of ", 0), 0u) << bogus.Stderr();
  }
  {
    ExplorerProcess noValue({"-dataDir"}, /*addAddr=*/false);
    // A flag given without a value also exits 2.
    EXPECT_EQ(noValue.Wait(), 2);
    EXPECT_EQ(noValue.Stderr().rfind("flag needs an argument: -dataDir\n", 0), 0u) << noValue.Stderr();
  }
  {
    ExplorerProcess first({"-dataDir", data.path()});
    ASSERT_TRUE(first.Running());
    // A second explorer bound to the first one's port exits 1 with the bind error.
    ExplorerProcess second({"-dataDir", data.path(), "-addr", "127.0.0.1:" + std::to_string(first.port())},
                           /*addAddr=*/false);
    EXPECT_EQ(second.Wait(), 1);
    EXPECT_NE(second.Stderr().find(": bind: address already in use"), std::string::npos) << second.Stderr();
  }
}

}  // namespace
}  // namespace nimbo::e2e
