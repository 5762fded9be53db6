// The mapping editor's API, called in-process through the routes it
// registers.

#include "http/mapping/mapping_handlers.h"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <map>
#include <string>

#include "analysis/analyzer.h"
#include "analysis/builtins/register_builtins.h"
#include "http/mapping/cleanse_json.h"
#include "registry/types_and_instances.h"

namespace nimbo::http::mapping {
namespace {

// Only object keys named display_order are dropped, inside nested objects and arrays alike, while
// a string value equal to that name stays. The result is compared as parsed JSON, so key order and
// spacing do not matter.
TEST(CleanseJsonTest, RemovesDisplayOrderAtAnyDepth) {
  auto out = CleanseJSON(
      R"({"display_order":1,"a":{"display_order":2,"b":[{"display_order":3,"c":4},5]},"d":"display_order"})");
  ASSERT_TRUE(out.has_value()) << out.error().message();
  EXPECT_EQ(boost::json::parse(*out), boost::json::parse(R"({"a":{"b":[{"c":4},5]},"d":"display_order"})"));
}

TEST(CleanseJsonTest, RefusesWhatIsNotAnObject) {
  // Empty input gives the JSON parser's end-of-input message; arrays, null and truncated objects
  // are refused as well.
  EXPECT_EQ(CleanseJSON("").error().message(), "unexpected end of JSON input");
  EXPECT_FALSE(CleanseJSON("[1]").has_value());
  EXPECT_FALSE(CleanseJSON("null").has_value());
  EXPECT_FALSE(CleanseJSON("{").has_value());
}

class MappingApiTest : public ::testing::Test {
 protected:
  // Builtins are registered so the name and type lists have entries to report. The callback
  // records each route twice: by order, for RoutesInOrder, and by "METHOD path" key, for call.
  void SetUp() override {
    analysis::builtins::RegisterBuiltinComponents();
    RegisterHandlers(
        [this](std::string method, std::string path, HandlerFunc handler) {
          order_.push_back(method + " " + path);
          routes_[method + " " + path] = std::move(handler);
        },
        "/api");
  }

  // Runs the handler registered for exactly this method and path; an unregistered pair fails the
  // test and returns an untouched response.
  Response call(const std::string& method, const std::string& path, std::string body = "") {
    Request req;
    req.method = method;
    req.path = path;
    req.body = std::move(body);
    Response resp;
    auto it = routes_.find(method + " " + path);
    EXPECT_NE(it, routes_.end()) << method << " " << path;
    if (it != routes_.end()) it->second(req, resp);
    return resp;
  }
  static boost::json::value json(const Response& resp) { return boost::json::parse(resp.body); }
  // Sorts the expected names, because the handlers report them sorted.
  static boost::json::array list(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    boost::json::array out;
    for (auto& n : names) out.emplace_back(n);
    return out;
  }

  std::map<std::string, HandlerFunc> routes_;
  std::vector<std::string> order_;
};

TEST_F(MappingApiTest, RoutesInOrder) {
  // Every route sits under the "/api" prefix passed in. Type lists are GET, while name lists,
  // analyze and validate are POST and take an optional mapping body, as the later tests show.
  EXPECT_EQ(order_, (std::vector<std::string>{
                        "POST /api/_analyzerNames", "POST /api/_datetimeParserNames", "POST /api/_charFilterNames",
                        "GET /api/_charFilterTypes", "POST /api/_tokenizerNames", "GET /api/_tokenizerTypes",
                        "POST /api/_tokenFilterNames", "GET /api/_tokenFilterTypes", "POST /api/_tokenMapNames",
                        "POST /api/_analyze", "POST /api/_validateMapping"}));
}

TEST_F(MappingApiTest, NamesAndTypes) {
  // An empty body counts as no mapping, so the list is just the registered analyzers; the reply is
  // compact JSON with status first, ended by a newline.
  Response empty = call("POST", "/api/_analyzerNames");
  EXPECT_EQ(empty.status, 200);
  EXPECT_EQ(empty.headers.Get("Content-Type"), "application/json");
  EXPECT_EQ(empty.body.back(), '\n');
  EXPECT_EQ(empty.body.rfind(R"({"status":"ok","analyzers":[)", 0), 0u) << empty.body;
  EXPECT_EQ(json(empty).at("analyzers"), list(registry::TypesAndInstancesOf<analysis::Analyzer>().instances));

  // The mapping's own analyzer is added in sorted position; the editor's
  // "display_order" members are ignored.
  Response withCustom = call("POST", "/api/_analyzerNames",
                             R"({"display_order":0,"analysis":{"analyzers":{"aaa":{"display_order":1,
                                 "type":"custom","tokenizer":"whitespace"}}}})");
  // The mapping's analyzer "aaa" is merged with the registered ones, and sorting puts it before
  // all of them.
  ASSERT_EQ(withCustom.status, 200) << withCustom.body;
  std::vector<std::string> want = registry::TypesAndInstancesOf<analysis::Analyzer>().instances;
  want.push_back("aaa");
  EXPECT_EQ(json(withCustom).at("analyzers"), list(want));
  EXPECT_EQ(json(withCustom).at("analyzers").as_array().front(), "aaa");

  Response types = call("GET", "/api/_tokenizerTypes");
  EXPECT_EQ(json(types), boost::json::parse(R"({"status":"ok","tokenizer_types":["exception","regexp"]})"));
  Response charTypes = call("GET", "/api/_charFilterTypes");
  EXPECT_EQ(json(charTypes), boost::json::parse(R"({"status":"ok","char_filter_types":["regexp"]})"));
  // The tokenizer list is compared whole, so adding a builtin tokenizer changes this expectation.
  Response tokenizers = call("POST", "/api/_tokenizerNames");
  EXPECT_EQ(json(tokenizers).at("tokenizers"),
            boost::json::parse(R"(["letter","single","unicode","web","whitespace"])"));
}

TEST_F(MappingApiTest, NamesErrors) {
  // A body that is not JSON fails while preparing the mapping, answered as plain text with 400.
  Response notJson = call("POST", "/api/_tokenMapNames", "{");
  EXPECT_EQ(notJson.status, 400);
  EXPECT_EQ(notJson.headers.Get("Content-Type"), "text/plain; charset=utf-8");
  EXPECT_EQ(notJson.body.rfind("error preparing index mapping: ", 0), 0u) << notJson.body;

  // JSON that parses but names an unknown tokenizer type fails at the later parsing stage, with
  // its own prefix.
  Response badType = call("POST", "/api/_validateMapping", R"({"analysis":{"tokenizers":{"t":{"type":"nope"}}}})");
  EXPECT_EQ(badType.status, 400);
  EXPECT_EQ(badType.body,
            "error parsing index mapping: no tokenizer with name or type 'nope' "
            "registered\n");
}

TEST_F(MappingApiTest, Validate) {
  // Both a missing body and a mapping that names a builtin default analyzer validate.
  EXPECT_EQ(call("POST", "/api/_validateMapping").body, "{\"status\":\"ok\"}\n");
  EXPECT_EQ(call("POST", "/api/_validateMapping", R"({"default_analyzer":"keyword"})").body, "{\"status\":\"ok\"}\n");
}

TEST_F(MappingApiTest, Analyze) {
  // A null mapping leaves only the builtin analyzers; keyword keeps "a b" as one token spanning
  // bytes 0 to 3 at position 1.
  Response ok = call("POST", "/api/_analyze", R"({"analyzer":"keyword","text":"a b","mapping":null})");
  ASSERT_EQ(ok.status, 200) << ok.body;
  EXPECT_EQ(ok.body,
            R"({"status":"ok","text":"a b","token_stream":[{"start":0,"end":3,"term":"YSBi","position":1,)"
            R"("type":0,"keyword":false}]})"
            "\n");

  // A mapping of the request's own defines the analyzer.
  Response custom = call("POST", "/api/_analyze",
                         R"({"analyzer":"mine","text":"x1y","mapping":{"analysis":{"analyzers":{
                             "mine":{"type":"custom","tokenizer":"letter"}}}}})");
  // The letter tokenizer splits "x1y" at the digit, giving two tokens.
  ASSERT_EQ(custom.status, 200) << custom.body;
  EXPECT_EQ(json(custom).at("token_stream").as_array().size(), 2u);

  // Each error names its stage: an empty body fails in preparing, a wrongly typed field in
  // parsing, and an unknown analyzer only while analysing the text.
  Response empty = call("POST", "/api/_analyze");
  EXPECT_EQ(empty.status, 400);
  EXPECT_EQ(empty.body, "error preparing index mapping: unexpected end of JSON input\n");
  Response badField = call("POST", "/api/_analyze", R"({"analyzer":3})");
  EXPECT_EQ(badField.status, 400);
  EXPECT_EQ(badField.body.rfind("error parsing index mapping: ", 0), 0u) << badField.body;
  Response unknown = call("POST", "/api/_analyze", R"({"analyzer":"nope","text":"x"})");
  EXPECT_EQ(unknown.status, 400);
  EXPECT_EQ(unknown.body, "error analyzing text: no analyzer with name or type 'nope' registered\n");
}

}  // namespace
}  // namespace nimbo::http::mapping
