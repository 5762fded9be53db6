#include "explorer/http_server.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "explorer/http_date.h"
#include "http/response.h"
#include "util/log.h"
#include "util/uri.h"

namespace nimbo::explorer {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;

constexpr size_t kMaxHeaderBytes = 1 << 20;
// A body is read at most this much per receive. The read buffer asks the
// socket for no more than its spare room (512 bytes on a fresh
// connection), so a bulk body of megabytes took one system call per 512
// bytes; room for big reads is made only for big bodies, and given back
// after them, so an idle keep-alive connection holds little.
constexpr size_t kBodyReadBytes = 64 << 10;

// Logging is how a failure is reported; a log line that cannot be written
// must not become a second failure.
template <typename... Args>
void logQuietly(fmt::format_string<Args...> format, Args&&... args) noexcept {
  try {
    Logf(format, std::forward<Args>(args)...);
  } catch (...) {
  }
}

// Replaces whatever a failed handler wrote by a plain-text failure answer.
void answerFailure(const http::Request& request, http::Response& response, int status,
                   std::string_view what) noexcept {
  response = http::Response{};
  try {
    http::ShowError(response, "error serving request: " + std::string(what), status);
  } catch (...) {
    response.abort = true;  // not even memory for the message: drop the connection
  }
  logQuietly("error serving {} {}: {}", request.method, request.rawPath, what);
}

// The request boundary: nothing a handler throws goes further than its own
// request. Running out of memory is the server's state, not the request's
// fault, and answers 503 so that a client may try again later.
void serveRequest(const RequestHandler& handler, http::Request& request, http::Response& response) noexcept {
  try {
    handler(request, response);
  } catch (const std::bad_alloc&) {
    answerFailure(request, response, 503, "out of memory");
  } catch (const std::exception& e) {
    answerFailure(request, response, 500, e.what());
  } catch (...) {
    answerFailure(request, response, 500, "unknown exception");
  }
}

// Runs `context` until it is stopped. An exception escaping a completion
// handler (the network library's, or running out of memory while reading a
// request) ends only the operation it came from: the connection closes when
// its session's last reference goes, and the loop serves everyone else.
void runLoop(asio::io_context& context) noexcept {
  for (;;) {
    try {
      context.run();
      return;
    } catch (const std::exception& e) {
      logQuietly("http server: dropped a connection: {}", e.what());
    } catch (...) {
      logQuietly("http server: dropped a connection: unknown exception");
    }
  }
}

using PlainStream = beast::tcp_stream;
using TlsStream = beast::ssl_stream<beast::tcp_stream>;

// One connection: read a request, run the handler on the worker pool, write
// the answer, and go on while the connection is kept alive. All socket work
// runs on the connection's strand. `Stream` is PlainStream or TlsStream; a
// TLS connection shakes hands first and is otherwise served the same way,
// and plain connections pay nothing for it.
template <typename Stream>
class Session : public std::enable_shared_from_this<Session<Stream>> {
  static constexpr bool kTls = std::is_same_v<Stream, TlsStream>;

 public:
  // `streamArgs` construct the stream: the accepted socket, then the TLS
  // context for TlsStream.
  template <typename... StreamArgs>
  Session(asio::io_context& workers, const RequestHandler& handler, uint64_t maxBodyBytes,
          StreamArgs&&... streamArgs)
      : stream_(std::forward<StreamArgs>(streamArgs)...), workers_(workers), handler_(handler),
        maxBodyBytes_(maxBodyBytes) {}

  void Start() {
    asio::dispatch(stream_.get_executor(), [self = this->shared_from_this()] {
      if constexpr (kTls) {
        self->stream_.async_handshake(asio::ssl::stream_base::server, [self](beast::error_code ec) {
          if (ec) return self->close();  // not a TLS client, or no protocol in common
          self->readHeader();
        });
      } else {
        self->readHeader();
      }
    });
  }

 private:
  using std::enable_shared_from_this<Session<Stream>>::shared_from_this;

  void readHeader() {
    if (buffer_.size() == 0 && buffer_.capacity() >= kBodyReadBytes) buffer_.shrink_to_fit();
    parser_.emplace();
    parser_->header_limit(kMaxHeaderBytes);
    parser_->body_limit(maxBodyBytes_);
    bhttp::async_read_header(stream_, buffer_, *parser_,
                             [self = shared_from_this()](beast::error_code ec, size_t) { self->onHeader(ec); });
  }

  void onHeader(beast::error_code ec) {
    if (ec) return onReadError(ec);
    const auto& header = parser_->get();
    if (auto length = parser_->content_length(); length && *length > maxBodyBytes_) {
      return replyAndClose(413, "request body too large\n");
    }
    // Clients that wait for permission before sending a body get it now.
    if (beast::iequals(header[bhttp::field::expect], "100-continue")) {
      auto continueLine = std::make_shared<std::string>("HTTP/1.1 100 Continue\r\n\r\n");
      asio::async_write(stream_, asio::buffer(*continueLine),
                        [self = shared_from_this(), continueLine](beast::error_code ec, size_t) {
                          if (ec) return self->close();
                          self->readBody();
                        });
      return;
    }
    readBody();
  }

  void readBody() {
    if (auto length = parser_->content_length(); !length || *length > kBodyReadBytes / 4) {
      buffer_.reserve(kBodyReadBytes);
    }
    bhttp::async_read(stream_, buffer_, *parser_,
                      [self = shared_from_this()](beast::error_code ec, size_t) { self->onRequest(ec); });
  }

  void onReadError(beast::error_code ec) {
    if (ec == bhttp::error::end_of_stream || ec == asio::error::eof ||
        ec == asio::error::connection_reset || ec == asio::error::operation_aborted) {
      return close();
    }
    if (ec == bhttp::error::body_limit) return replyAndClose(413, "request body too large\n");
    if (ec == bhttp::error::header_limit) return replyAndClose(431, "431 Request Header Fields Too Large\n");
    if (ec == bhttp::error::partial_message && parser_->is_header_done()) {
      // The peer ended its side mid-body. The handler still runs, told so:
      // a route that applies a body piece by piece keeps the pieces that
      // arrived whole and answers what it kept, in case the peer reads on.
      keepAlive_ = false;
      return dispatch(parser_->release(), /*cutShort=*/true);
    }
    if (ec == bhttp::error::partial_message || ec.category() != beast::error_code(bhttp::error::end_of_stream).category()) {
      return close();  // the peer went away mid-request, or the socket failed
    }
    replyAndClose(400, "400 Bad Request\n");
  }

  void onRequest(beast::error_code ec) {
    if (ec) return onReadError(ec);
    auto message = parser_->release();
    keepAlive_ = message.keep_alive();
    dispatch(std::move(message), /*cutShort=*/false);
  }

  void dispatch(bhttp::request<bhttp::string_body> message, bool cutShort) {
    auto request = std::make_shared<http::Request>();
    request->method = std::string(message.method_string());
    const std::string_view target = message.target();
    const size_t question = target.find('?');
    request->rawPath = std::string(target.substr(0, question));
    if (question != std::string_view::npos) request->rawQuery = std::string(target.substr(question + 1));
    auto decoded = PathUnescape(request->rawPath);
    if (!decoded || request->rawPath.empty() || request->rawPath[0] != '/') {
      return replyAndClose(400, "400 Bad Request\n");
    }
    request->path = std::move(*decoded);
    for (const auto& field : message) request->headers.Add(std::string(field.name_string()), std::string(field.value()));
    request->body = std::move(message.body());
    request->bodyCutShort = cutShort;

    // Handlers may block on disk or on locks: run them off the I/O threads.
    auto response = std::make_shared<http::Response>();
    asio::post(workers_, [self = shared_from_this(), request, response] {
      serveRequest(self->handler_, *request, *response);
      const bool head = request->method == "HEAD";
      asio::dispatch(self->stream_.get_executor(),
                     [self, response, head] { self->writeResponse(response, head); });
    });
  }

  void writeResponse(const std::shared_ptr<http::Response>& response, bool head) {
    if (response->abort) return close();
    if (head) {
      // HEAD answers carry the length of the body they leave out.
      auto out = std::make_shared<bhttp::response<bhttp::empty_body>>();
      fillHeader(*out, *response);
      out->set(bhttp::field::content_length, std::to_string(response->body.size()));
      bhttp::async_write(stream_, *out, [self = shared_from_this(), out](beast::error_code ec, size_t) {
        self->afterWrite(ec);
      });
      return;
    }
    auto out = std::make_shared<bhttp::response<bhttp::string_body>>();
    fillHeader(*out, *response);
    out->body() = std::move(response->body);
    out->prepare_payload();
    bhttp::async_write(stream_, *out, [self = shared_from_this(), out](beast::error_code ec, size_t) {
      self->afterWrite(ec);
    });
  }

  template <typename Message>
  void fillHeader(Message& out, const http::Response& response) {
    out.version(11);
    out.result(static_cast<unsigned>(response.status));
    for (const auto& [name, value] : response.headers.fields()) out.insert(name, value);
    if (out.find(bhttp::field::date) == out.end()) out.set(bhttp::field::date, FormatHttpDate(std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now())));
    out.keep_alive(keepAlive_);
  }

  void afterWrite(beast::error_code ec) {
    if (ec || !keepAlive_) return close();
    readHeader();
  }

  void replyAndClose(int status, std::string body) {
    auto out = std::make_shared<bhttp::response<bhttp::string_body>>();
    out->version(11);
    out->result(static_cast<unsigned>(status));
    out->set(bhttp::field::content_type, "text/plain; charset=utf-8");
    out->set(bhttp::field::connection, "close");
    out->body() = std::move(body);
    out->prepare_payload();
    bhttp::async_write(stream_, *out, [self = shared_from_this(), out](beast::error_code, size_t) {
      self->close();
    });
  }

  // A TLS connection ends without a close_notify: every answer is framed by
  // its length, so the peer cannot mistake a cut for an end.
  void close() {
    beast::error_code ignored;
    auto& socket = beast::get_lowest_layer(stream_).socket();
    socket.shutdown(tcp::socket::shutdown_send, ignored);
    socket.close(ignored);
  }

  Stream stream_;
  beast::flat_buffer buffer_;
  std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
  asio::io_context& workers_;
  const RequestHandler& handler_;
  uint64_t maxBodyBytes_;
  bool keepAlive_ = true;
};

class Listener : public std::enable_shared_from_this<Listener> {
 public:
  // `tls` null: plain HTTP. Borrowed, like the handler, for the server's
  // lifetime.
  Listener(asio::io_context& io, tcp::acceptor acceptor, asio::io_context& workers,
           const RequestHandler& handler, uint64_t maxBodyBytes, asio::ssl::context* tls)
      : io_(io), acceptor_(std::move(acceptor)), workers_(workers), handler_(handler), maxBodyBytes_(maxBodyBytes),
        tls_(tls) {}

  void Accept() {
    acceptor_.async_accept(asio::make_strand(io_), [self = shared_from_this()](beast::error_code ec, tcp::socket socket) {
      if (ec == asio::error::operation_aborted) return;
      // Accepting goes on first, so that neither a transient failure (too
      // many open files) nor one that throws below ends the server.
      self->Accept();
      if (ec) return;
      beast::error_code ignored;
      socket.set_option(tcp::no_delay(true), ignored);
      if (self->tls_ != nullptr) {
        std::make_shared<Session<TlsStream>>(self->workers_, self->handler_, self->maxBodyBytes_, std::move(socket),
                                             *self->tls_)
            ->Start();
      } else {
        std::make_shared<Session<PlainStream>>(self->workers_, self->handler_, self->maxBodyBytes_, std::move(socket))
            ->Start();
      }
    });
  }

 private:
  asio::io_context& io_;
  tcp::acceptor acceptor_;
  asio::io_context& workers_;
  const RequestHandler& handler_;
  uint64_t maxBodyBytes_;
  asio::ssl::context* tls_;
};

// The server side of TLS 1.2 and later with the certificate chain and
// private key of the options.
Result<std::unique_ptr<asio::ssl::context>> newTlsContext(const ServerOptions& options) {
  std::unique_ptr<asio::ssl::context> context;
  try {
    context = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
  } catch (const std::exception& e) {
    return Fail(std::string("tls: ") + e.what());
  }
  beast::error_code ec;
  context->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                           asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                           asio::ssl::context::no_tlsv1_1 | asio::ssl::context::single_dh_use,
                       ec);
  if (ec || SSL_CTX_set_min_proto_version(context->native_handle(), TLS1_2_VERSION) != 1) {
    return Fail("tls: cannot require TLS 1.2");
  }
  context->use_certificate_chain_file(options.tlsCertFile, ec);
  if (ec) return Fail("tls certificate " + options.tlsCertFile + ": " + ec.message());
  context->use_private_key_file(options.tlsKeyFile, asio::ssl::context::pem, ec);
  if (ec) return Fail("tls key " + options.tlsKeyFile + ": " + ec.message());
  if (SSL_CTX_check_private_key(context->native_handle()) != 1) {
    return Fail("tls key " + options.tlsKeyFile + " does not belong to certificate " + options.tlsCertFile);
  }
  return context;
}

// System messages start with a capital; ours do not.
std::string lowerFirst(std::string text) {
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

Result<tcp::acceptor> bindAcceptor(asio::io_context& io, std::string_view address) {
  NIMBO_ASSIGN_OR_RETURN(auto split, SplitHostPort(address));
  const auto& [host, port] = split;
  beast::error_code ec;
  tcp::resolver resolver(io);
  auto endpoints = resolver.resolve(host.empty() ? "::" : host, port.empty() ? "0" : port,
                                    tcp::resolver::passive | tcp::resolver::numeric_service, ec);
  if (ec && host.empty()) {
    endpoints = resolver.resolve("0.0.0.0", port, tcp::resolver::passive | tcp::resolver::numeric_service, ec);
  }
  if (ec) return Fail("listen tcp " + std::string(address) + ": " + ec.message());
  std::string lastError = "no address";
  for (const auto& entry : endpoints) {
    tcp::acceptor acceptor(io);
    const auto endpoint = entry.endpoint();
    acceptor.open(endpoint.protocol(), ec);
    if (ec) { lastError = ec.message(); continue; }
    acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (endpoint.address().is_v6() && host.empty()) acceptor.set_option(asio::ip::v6_only(false), ec);
    acceptor.bind(endpoint, ec);
    if (ec) { lastError = "bind: " + lowerFirst(ec.message()); continue; }
    acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) { lastError = ec.message(); continue; }
    return acceptor;
  }
  return Fail("listen tcp " + std::string(address) + ": " + lastError);
}

}  // namespace

Result<std::pair<std::string, std::string>> SplitHostPort(std::string_view address) {
  const size_t colon = address.rfind(':');
  if (colon == std::string_view::npos) return Fail("address " + std::string(address) + ": missing port in address");
  std::string_view host = address.substr(0, colon);
  std::string_view port = address.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  return std::pair{std::string(host), std::string(port)};
}

struct HttpServer::State {
  State(const ServerOptions& options, RequestHandler handler)
      : options(options), handler(std::move(handler)), io(options.ioThreads) {}

  ServerOptions options;
  RequestHandler handler;  // sessions borrow it: declared before the contexts that hold them
  std::unique_ptr<asio::ssl::context> tls;  // likewise; null for plain HTTP
  asio::io_context io;
  // Handlers run here, off the I/O threads. Declared after `io` so that the
  // sessions its queued work still holds go while their sockets' context
  // is alive.
  asio::io_context workers;
  int port = 0;
};

HttpServer::HttpServer(std::unique_ptr<State> state) : state_(std::move(state)) {}

HttpServer::~HttpServer() { Stop(); }

Result<std::unique_ptr<HttpServer>> HttpServer::Listen(const ServerOptions& options, RequestHandler handler) {
  auto state = std::make_unique<State>(options, std::move(handler));
  if (options.tlsCertFile.empty() != options.tlsKeyFile.empty()) {
    return Fail("tls needs both a certificate and a key");
  }
  if (!options.tlsCertFile.empty()) {
    NIMBO_ASSIGN_OR_RETURN(state->tls, newTlsContext(options));
  }
  NIMBO_ASSIGN_OR_RETURN(auto acceptor, bindAcceptor(state->io, options.address));
  beast::error_code ec;
  state->port = acceptor.local_endpoint(ec).port();
  auto listener = std::make_shared<Listener>(state->io, std::move(acceptor), state->workers, state->handler,
                                             options.maxBodyBytes, state->tls.get());
  listener->Accept();  // the pending accept holds the listener
  return std::unique_ptr<HttpServer>(new HttpServer(std::move(state)));
}

int HttpServer::port() const { return state_->port; }

void HttpServer::Run() {
  State& s = *state_;
  auto keepWorkers = asio::make_work_guard(s.workers);
  std::vector<std::jthread> threads;
  for (int i = 0; i < s.options.handlerThreads; ++i) threads.emplace_back([&s] { runLoop(s.workers); });
  for (int i = 1; i < s.options.ioThreads; ++i) threads.emplace_back([&s] { runLoop(s.io); });
  runLoop(s.io);
  // Stopped: handlers already running finish; queued ones are dropped.
  s.workers.stop();
}

void HttpServer::Stop() {
  state_->io.stop();
  state_->workers.stop();
}

}  // namespace nimbo::explorer
