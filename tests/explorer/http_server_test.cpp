// The HTTP listener run in-process over loopback, with handlers the tests
// choose.

#include "explorer/http_server.h"

#include <gtest/gtest.h>

#include <boost/system/system_error.hpp>
#include <new>
#include <stdexcept>
#include <thread>

#include "http_client.h"

namespace nimbo::explorer {
namespace {

using e2e::HttpConnection;
using e2e::HttpReply;

// A server on a port of the system's choosing, serving on its own thread
// until the test ends.
class RunningServer {
 public:
  explicit RunningServer(RequestHandler handler) {
    ServerOptions options;
    options.address = "127.0.0.1:0";
    options.handlerThreads = 2;
    auto listening = HttpServer::Listen(options, std::move(handler));
    EXPECT_TRUE(listening) << listening.error().message();
    if (!listening) return;
    server_ = std::move(*listening);
    thread_ = std::jthread([this] { server_->Run(); });
  }
  ~RunningServer() {
    if (server_) server_->Stop();
  }
  int port() const { return server_ ? server_->port() : 0; }

 private:
  std::unique_ptr<HttpServer> server_;
  std::jthread thread_;  // joins before the server goes
};

// Writes part of an answer first, so that the tests see it dropped.
void throwingHandler(http::Request& req, http::Response& resp) {
  resp.status = 201;
  resp.headers.Set("X-Partial", "yes");
  resp.body = "half an answer";
  if (req.path == "/bad_alloc") throw std::bad_alloc();
  if (req.path == "/runtime") throw std::runtime_error("analysis blew up");
  if (req.path == "/boost") {
    throw boost::system::system_error(make_error_code(boost::system::errc::invalid_argument), "json");
  }
  if (req.path == "/int") throw 42;
  resp = http::Response{};
  resp.body = "fine";
}

TEST(HttpServerTest, AThrowingHandlerAnswersItsRequestAndTheServerGoesOn) {
  RunningServer server(throwingHandler);
  ASSERT_NE(server.port(), 0);
  const struct {
    const char* path;
    int status;
    const char* body;
  } cases[] = {
      {"/bad_alloc", 503, "error serving request: out of memory\n"},
      {"/runtime", 500, "error serving request: analysis blew up\n"},
      {"/boost", 500, "error serving request: json: Invalid argument [generic:22]\n"},
      {"/int", 500, "error serving request: unknown exception\n"},
  };
  testing::internal::CaptureStderr();
  // One kept-alive connection: a failed request must leave it usable.
  HttpConnection connection(server.port());
  ASSERT_TRUE(connection.Connected());
  for (const auto& c : cases) {
    const HttpReply failed = connection.Request("GET", c.path);
    EXPECT_EQ(failed.status, c.status) << c.path;
    EXPECT_EQ(failed.body, c.body) << c.path;
    EXPECT_EQ(failed.Header("content-type"), "text/plain; charset=utf-8") << c.path;
    EXPECT_EQ(failed.Header("x-content-type-options"), "nosniff") << c.path;
    EXPECT_EQ(failed.Header("x-partial"), "") << c.path;

    const HttpReply next = connection.Request("GET", "/ok");
    EXPECT_EQ(next.status, 200) << "after " << c.path;
    EXPECT_EQ(next.body, "fine") << "after " << c.path;
  }
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("error serving GET /bad_alloc: out of memory\n"), std::string::npos) << log;
  EXPECT_NE(log.find("error serving GET /runtime: analysis blew up\n"), std::string::npos) << log;
}

// Big bodies are read through a larger buffer that is given back after
// them: bodies of every size, one after another on one connection, must
// each arrive whole and unchanged.
TEST(HttpServerTest, BodiesOfEverySizeArriveWholeOnOneConnection) {
  RunningServer server([](http::Request& req, http::Response& resp) {
    uint64_t sum = 0;
    for (const char c : req.body) sum = sum * 31 + static_cast<unsigned char>(c);
    resp.body = std::to_string(req.body.size()) + " " + std::to_string(sum);
  });
  ASSERT_NE(server.port(), 0);
  HttpConnection connection(server.port());
  ASSERT_TRUE(connection.Connected());
  for (const size_t size : {size_t{0}, size_t{1}, size_t{511}, size_t{16385}, size_t{65536}, size_t{3} << 20,
                            size_t{7}, size_t{200000}, size_t{2}}) {
    std::string body(size, '\0');
    for (size_t i = 0; i < size; ++i) body[i] = static_cast<char>('a' + (i * 7 + size) % 26);
    uint64_t sum = 0;
    for (const char c : body) sum = sum * 31 + static_cast<unsigned char>(c);
    const HttpReply reply = connection.Request("POST", "/echo", body);
    EXPECT_EQ(reply.status, 200) << size;
    EXPECT_EQ(reply.body, std::to_string(size) + " " + std::to_string(sum)) << size;
  }
}

}  // namespace
}  // namespace nimbo::explorer
