// The bulk route through the server: IDs from the parameter and from
// "_id", bad lines reported by number and skipped, later lines replacing
// earlier ones across groups, the body limit, and bodies cut short.

#include <fmt/core.h>
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <memory>
#include <string>
#include <vector>

#include "explorer_process.h"
#include "http_client.h"

namespace nimbo::e2e {
namespace {

// Each test gets its own TempDir and an explorer with an empty index "things"; the helpers go over
// HTTP, so every check sees only what the server answers.
class BulkE2ETest : public ::testing::Test {
 protected:
  void SetUp() override {
    start({});
    // Every test writes to this index, and an ASSERT here stops the test before its body runs if
    // the index cannot be created.
    ASSERT_EQ(Fetch(explorer_->port(), "PUT", "/api/things").status, 200);
  }
  // (Re)starts the explorer on the same data directory.
  void start(std::vector<std::string> flags) {
    // The old process is released before a new one is handed the same data directory.
    explorer_.reset();
    // The directory flag goes after the caller's, so start({"-maxBodyBytes", "1000"}) runs with
    // -maxBodyBytes 1000 -dataDir <path>.
    flags.insert(flags.end(), {"-dataDir", data_.path()});
    explorer_ = std::make_unique<ExplorerProcess>(std::move(flags));
    ASSERT_TRUE(explorer_->Running()) << explorer_->Stderr();
  }

  HttpReply bulk(const std::string& body, const std::string& query = "") {
    return Fetch(explorer_->port(), "POST", "/api/things/_bulk" + query, body);
  }
  uint64_t count() {
    const HttpReply reply = Fetch(explorer_->port(), "GET", "/api/things/_count");
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(reply.status, 200) << reply.body;
    return boost::json::parse(reply.body).at("count").to_number<uint64_t>();
  }
  // The stored fields of a document, or null when there is none.
  boost::json::value fields(const std::string& id) {
    const HttpReply reply = Fetch(explorer_->port(), "GET", "/api/things/" + id);
    // A 404 becomes JSON null, so tests check that a document is absent with is_null().
    if (reply.status == 404) return nullptr;
    EXPECT_EQ(reply.status, 200) << reply.body;
    return boost::json::parse(reply.body).at("fields");
  }

  TempDir data_;
  std::unique_ptr<ExplorerProcess> explorer_;
};

TEST_F(BulkE2ETest, IdMemberIsTakenOutOfTheDocument) {
  // A numeric _id such as 7 gives the ID "7", and the stored fields no longer hold _id.
  const HttpReply reply = bulk("{\"_id\":\"a\",\"title\":\"one\"}\n{\"_id\":7,\"title\":\"two\"}\n");
  ASSERT_EQ(reply.status, 200) << reply.body;
  EXPECT_EQ(reply.body, "{\"indexed\":2,\"failed\":0,\"errors\":[]}\n");
  EXPECT_EQ(count(), 2u);
  EXPECT_EQ(boost::json::serialize(fields("a")), R"({"title":"one"})");
  EXPECT_EQ(boost::json::serialize(fields("7")), R"({"title":"two"})");
}

TEST_F(BulkE2ETest, IdParameterNamesAMemberThatStaysIndexed) {
  const HttpReply reply = bulk(
      "{\"name\":\"alpha\",\"n\":1}\n"
      "{\"name\":12,\"n\":2}\n"
      "{\"name\":2.5,\"n\":3}\n"
      "{\"name\":\"x y\",\"n\":4}",  // no final newline
      "?id=name");
  ASSERT_EQ(reply.status, 200) << reply.body;
  EXPECT_EQ(reply.body, "{\"indexed\":4,\"failed\":0,\"errors\":[]}\n");
  // With ?id=name the member is kept in the stored fields, unlike _id.
  EXPECT_EQ(boost::json::serialize(fields("alpha")), R"({"n":1,"name":"alpha"})");
  EXPECT_EQ(boost::json::serialize(fields("12")), R"({"n":2,"name":12})");
  // Compared as a number rather than as serialized text.
  EXPECT_EQ(fields("2.5").at("name").to_number<double>(), 2.5);
  // The ID "x y" is fetched in its percent-encoded form.
  EXPECT_EQ(boost::json::serialize(fields("x%20y")), R"({"n":4,"name":"x y"})");
}

TEST_F(BulkE2ETest, BadLinesAreReportedByNumberAndSkipped) {
  const std::string body =
      "{\"_id\":\"ok1\"}\n"
      "\n"
      "not json\n"
      "[1,2]\n"
      "  \r\n"
      "{\"title\":\"no id\"}\n"
      "{\"_id\":true}\n"
      "{\"_id\":\"\"}\n"
      "{\"_id\":\"ok2\"}\r\n"
      "{\"_id\":\"cut\"";
  const HttpReply reply = bulk(body);
  ASSERT_EQ(reply.status, 200) << reply.body;
  EXPECT_EQ(boost::json::parse(reply.body), boost::json::parse(R"({"indexed":2,"failed":6,"errors":[
      {"line":3,"error":"invalid JSON: invalid character 'n' at offset 0"},
      {"line":4,"error":"not a JSON object"},
      {"line":6,"error":"missing ID member \"_id\""},
      {"line":7,"error":"ID member \"_id\" must be a string or number, not bool"},
      {"line":8,"error":"document id cannot be empty"},
      {"line":10,"error":"invalid JSON: unexpected end of JSON input"}]})"));
  EXPECT_EQ(count(), 2u);

  // A document that has only _id fails when the parameter names another member.
  const HttpReply missing = bulk("{\"_id\":\"x\"}\n", "?id=name");
  EXPECT_EQ(boost::json::parse(missing.body).at("errors").at(0).at("error"), "missing ID member \"name\"");
}

TEST_F(BulkE2ETest, OnlyTheFirstHundredErrorsAreListed) {
  std::string body;
  for (int i = 0; i < 150; ++i) body += "{}\n";
  body += "{\"_id\":\"last\"}\n";
  const HttpReply reply = bulk(body);
  ASSERT_EQ(reply.status, 200) << reply.body;
  const auto answer = boost::json::parse(reply.body);
  EXPECT_EQ(answer.at("indexed").to_number<int>(), 1);
  EXPECT_EQ(answer.at("failed").to_number<int>(), 150);
  const auto& errors = answer.at("errors").as_array();
  ASSERT_EQ(errors.size(), 100u);
  EXPECT_EQ(errors.back().at("line").to_number<int>(), 100);
}

// 2,500 lines make three groups; every ID comes twice, the second time in a
// later group, and the later document is the one kept.
TEST_F(BulkE2ETest, LaterLinesReplaceEarlierOnesAcrossGroups) {
  std::string body;
  for (int i = 0; i < 2500; ++i) body += fmt::format("{{\"_id\":\"d{}\",\"round\":{}}}\n", i % 1250, i / 1250);
  const HttpReply reply = bulk(body);
  ASSERT_EQ(reply.status, 200) << reply.body;
  // "indexed" counts lines (2500), while the index holds one document per ID (1250).
  EXPECT_EQ(reply.body, "{\"indexed\":2500,\"failed\":0,\"errors\":[]}\n");
  EXPECT_EQ(count(), 1250u);
  for (const char* id : {"d0", "d999", "d1000", "d1249"}) {
    EXPECT_EQ(fields(id).at("round").to_number<int>(), 1) << id;
  }
}

TEST_F(BulkE2ETest, RefusesWhatItCannotRead) {
  EXPECT_EQ(Fetch(explorer_->port(), "POST", "/api/nothing/_bulk", "{\"_id\":\"a\"}\n").status, 404);
  EXPECT_EQ(bulk("{\"_id\":\"a\"}\n", "?id=%zz").status, 400);
  EXPECT_EQ(bulk("{\"_id\":\"a\"}\n", "?id=").status, 400);
  // Each of the refused requests leaves nothing indexed.
  EXPECT_EQ(count(), 0u);
}

TEST_F(BulkE2ETest, BodyOverTheLimitIsRefusedWhole) {
  start({"-maxBodyBytes", "1000"});
  std::string body;
  // The loop stops at the first size above 1000 bytes, so the body is only just over the limit.
  for (int i = 0; body.size() <= 1000; ++i) body += fmt::format("{{\"_id\":\"d{}\"}}\n", i);
  EXPECT_EQ(bulk(body).status, 413);
  EXPECT_EQ(count(), 0u);
}

// The sender announces more than it sends, then closes its side: the group
// that was complete is indexed, the unfinished one is not, and the answer
// says where indexing stopped.
TEST_F(BulkE2ETest, BodyCutShortKeepsOnlyWholeGroups) {
  std::string body;
  for (int i = 0; i < 1500; ++i) body += fmt::format("{{\"_id\":\"d{}\"}}\n", i);
  body += "{\"_id\":\"half";
  HttpConnection connection(explorer_->port());
  ASSERT_TRUE(connection.SendRaw(fmt::format(
      "POST /api/things/_bulk HTTP/1.1\r\nHost: x\r\nContent-Length: {}\r\n\r\n{}", body.size() + 100, body)));
  connection.CloseSending();
  const HttpReply reply = connection.ReadReply();
  ASSERT_EQ(reply.status, 400) << reply.body;
  EXPECT_EQ(boost::json::parse(reply.body), boost::json::parse(R"({"indexed":1000,"failed":501,"errors":[
      {"line":1001,"error":"request body cut short: nothing from line 1001 on is indexed"}]})"));
  EXPECT_EQ(count(), 1000u);
  EXPECT_TRUE(fields("d1000").is_null());

  // Other routes take no partial body at all.
  HttpConnection put(explorer_->port());
  // The length claims 50 bytes but only 7 are sent; the answer is plain text rather than JSON.
  ASSERT_TRUE(put.SendRaw("PUT /api/things/p HTTP/1.1\r\nHost: x\r\nContent-Length: 50\r\n\r\n{\"a\":1}"));
  put.CloseSending();
  const HttpReply refused = put.ReadReply();
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(refused.body, "request body cut short\n");
  EXPECT_TRUE(fields("p").is_null());
}

}  // namespace
}  // namespace nimbo::e2e
