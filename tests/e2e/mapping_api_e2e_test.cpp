// Black-box tests of the mapping editor's API over HTTP.

#include <gtest/gtest.h>

#include <algorithm>
#include <boost/json/parse.hpp>
#include <string>
#include <vector>

#include "explorer_process.h"
#include "http_client.h"

namespace nimbo::e2e {
namespace {

// One explorer serves the whole suite: SetUpTestSuite starts it and TearDownTestSuite removes it,
// so all tests share its state and its accumulated stderr.
class MappingApiE2ETest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    data_ = new TempDir();
    explorer_ = new ExplorerProcess({"-dataDir", data_->path()});
  }
  static void TearDownTestSuite() {
    // The explorer is deleted before the data directory it runs on.
    delete explorer_;
    delete data_;
  }
  // Each test first checks that the shared server is still up, so a crash in one test shows up in
  // the next with the server's stderr.
  void SetUp() override { ASSERT_TRUE(explorer_->Running()) << explorer_->Stderr(); }

  static HttpReply call(const std::string& method, const std::string& target, const std::string& body = "") {
    return Fetch(explorer_->port(), method, target, body);
  }

  // The names under `key` of a JSON answer.
  static std::vector<std::string> names(const HttpReply& reply, const char* key) {
    std::vector<std::string> out;
    const boost::json::value answer = boost::json::parse(reply.body);
    for (const auto& name : answer.at(key).as_array()) {
      out.emplace_back(name.as_string().c_str());
    }
    return out;
  }

  static TempDir* data_;
  static ExplorerProcess* explorer_;
};
// Both pointers stay null until SetUpTestSuite runs.
TempDir* MappingApiE2ETest::data_ = nullptr;
ExplorerProcess* MappingApiE2ETest::explorer_ = nullptr;

TEST_F(MappingApiE2ETest, ComponentNamesAndTypes) {
  auto analyzers = call("POST", "/api/_analyzerNames");
  ASSERT_EQ(analyzers.status, 200) << analyzers.body;
  EXPECT_EQ(analyzers.Header("content-type"), "application/json");
  EXPECT_EQ(analyzers.Header("cache-control"), "no-cache");
  // rfind at position 0 works as a prefix check.
  EXPECT_EQ(analyzers.body.rfind(R"({"status":"ok","analyzers":[)", 0), 0u) << analyzers.body;
  std::vector<std::string> registered = names(analyzers, "analyzers");
  // The names must come back sorted, which the extended comparison below relies on.
  EXPECT_TRUE(std::is_sorted(registered.begin(), registered.end()));
  for (const char* name : {"keyword", "simple", "standard", "web"}) {
    EXPECT_NE(std::find(registered.begin(), registered.end(), name), registered.end()) << name;
  }
  // "custom" needs a configuration: it is a type, not an instance.
  EXPECT_EQ(std::find(registered.begin(), registered.end(), "custom"), registered.end());

  // The mapping in the body defines a custom analyzer named my_words, which should be listed among
  // the built-in names.
  auto withCustom = call("POST", "/api/_analyzerNames",
                         R"({"analysis":{"analyzers":{"my_words":{"display_order":2,"type":"custom",)"
                         R"("tokenizer":"whitespace","token_filters":["to_lower"]}}}})");
  ASSERT_EQ(withCustom.status, 200) << withCustom.body;
  registered.push_back("my_words");
  std::sort(registered.begin(), registered.end());
  // Appending my_words and re-sorting gives the full list in the order the server must return.
  EXPECT_EQ(names(withCustom, "analyzers"), registered);

  auto tokenizerTypes = call("GET", "/api/_tokenizerTypes");
  EXPECT_EQ(tokenizerTypes.status, 200);
  EXPECT_EQ(tokenizerTypes.body, "{\"status\":\"ok\",\"tokenizer_types\":[\"exception\",\"regexp\"]}\n");
  auto tokenizers = call("POST", "/api/_tokenizerNames", "");
  EXPECT_EQ(tokenizers.body,
            "{\"status\":\"ok\",\"tokenizers\":[\"letter\",\"single\",\"unicode\",\"web\",\"whitespace\"]}\n");
  auto charTypes = call("GET", "/api/_charFilterTypes");
  EXPECT_EQ(charTypes.body, "{\"status\":\"ok\",\"char_filter_types\":[\"regexp\"]}\n");
  auto charFilters = call("POST", "/api/_charFilterNames");
  EXPECT_EQ(charFilters.body,
            "{\"status\":\"ok\",\"char_filters\":[\"asciifolding\",\"html\",\"zero_width_spaces\"]}\n");
}

TEST_F(MappingApiE2ETest, AnalyzeWithStandardAnalyzer) {
  auto reply = call("POST", "/api/_analyze", R"({"analyzer":"standard","text":"Hello World","mapping":null})");
  ASSERT_EQ(reply.status, 200) << reply.body;
  // Start and end are offsets into the text ("Hello" is 0 to 5, "World" is 6 to 11), and positions
  // count from 1.
  EXPECT_EQ(reply.body,
            R"({"status":"ok","text":"Hello World","token_stream":[)"
            R"({"start":0,"end":5,"term":"aGVsbG8=","position":1,"type":0,"keyword":false},)"
            R"({"start":6,"end":11,"term":"d29ybGQ=","position":2,"type":0,"keyword":false}]})"
            "\n");
}

TEST_F(MappingApiE2ETest, AnalyzeWithTheRequestsMapping) {
  auto reply = call("POST", "/api/_analyze",
                    R"({"analyzer":"tags","text":"<b>Caf\u00e9</b>","mapping":{"analysis":{)"
                    R"("analyzers":{"tags":{"type":"custom","char_filters":["html","asciifolding"],)"
                    R"("tokenizer":"whitespace"}}}}})");
  ASSERT_EQ(reply.status, 200) << reply.body;
  EXPECT_NE(reply.body.find(R"("term":"Q2FmZQ==")"), std::string::npos) << reply.body;  // "Cafe"
}

TEST_F(MappingApiE2ETest, ErrorsAreReportedAndLogged) {
  // An empty body is not JSON, so the mapping step fails with 400 and a plain-text message.
  auto empty = call("POST", "/api/_analyze", "");
  EXPECT_EQ(empty.status, 400);
  EXPECT_EQ(empty.Header("content-type"), "text/plain; charset=utf-8");
  EXPECT_EQ(empty.body, "error preparing index mapping: unexpected end of JSON input\n");

  // A tokenizer whose type is not registered is rejected at validation with 400.
  auto badTokenizer = call("POST", "/api/_validateMapping", R"({"analysis":{"tokenizers":{"t":{"type":"nope"}}}})");
  EXPECT_EQ(badTokenizer.status, 400);
  EXPECT_EQ(badTokenizer.body,
            "error parsing index mapping: no tokenizer with name or type 'nope' registered\n");

  auto unknownAnalyzer = call("POST", "/api/_analyze", R"({"analyzer":"nope","text":"x"})");
  EXPECT_EQ(unknownAnalyzer.status, 400);
  EXPECT_EQ(unknownAnalyzer.body, "error analyzing text: no analyzer with name or type 'nope' registered\n");

  EXPECT_EQ(call("POST", "/api/_validateMapping", R"({"default_analyzer":"keyword"})").body,
            "{\"status\":\"ok\"}\n");

  // The server's stderr accumulates over the whole suite, so these lines are looked up anywhere in
  // it, each recorded as status/message.
  const std::string log = explorer_->Stderr();
  EXPECT_NE(log.find("Reporting error 400/error preparing index mapping: unexpected end of JSON input\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Reporting error 400/error analyzing text: no analyzer with name or type 'nope' registered\n"),
            std::string::npos)
      << log;
}

TEST_F(MappingApiE2ETest, EditorRoutesComeBeforeIndexRoutes) {
  // "_tokenizerTypes" would otherwise be taken as an index name.
  EXPECT_EQ(call("GET", "/api/_tokenizerTypes").status, 200);
  // The editor's POST routes leave other methods to the REST API.
  EXPECT_EQ(call("GET", "/api/_analyze").status, 404);
}

}  // namespace
}  // namespace nimbo::e2e
