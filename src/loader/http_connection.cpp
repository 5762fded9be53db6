/*
 * Implements a blocking HTTP/1.1 client over one TCP socket, plus the parsing of a server URL into
 * host, port and base path. Request connects lazily when no socket is open, sends the head and
 * body through sendAll, and then readAnswer gathers the status line and headers and waits for as
 * many body bytes as Content-Length states. buffer_ carries bytes received past one answer into
 * the next readAnswer, and disconnect closes the socket and empties it. A failed exchange or a
 * "Connection: close" answer therefore makes the next Request open a fresh connection.
 */
#include "loader/http_connection.h"

#include <fmt/core.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "util/text_form.h"

namespace nimbo::loader {
namespace {

// ASCII case-insensitive comparison for header names and the "close" value; strings of different
// lengths never match.
bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// Strips spaces and tabs from both ends, and also a trailing carriage return, from a header value
// taken after its colon.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

}  // namespace

Result<ServerAddress> ParseServerURL(std::string_view url) {
  constexpr std::string_view kScheme = "http://";
  if (!url.starts_with(kScheme)) return Fail("url " + Quote(url) + ": only http:// is served");
  std::string_view rest = url.substr(kScheme.size());
  const size_t slash = rest.find('/');
  std::string_view hostPort = rest.substr(0, slash);
  ServerAddress address;
  if (slash != std::string_view::npos) {
    address.base = std::string(rest.substr(slash));
    while (!address.base.empty() && address.base.back() == '/') address.base.pop_back();
  }
  std::string_view host = hostPort;
  // The ']' test keeps the colons of a bracketed IPv6 literal from being taken as the port
  // separator: in "[::1]:9000" the last colon follows ']' and splits off "9000", while in "[::1]"
  // it lies before ']', so the default port stays.
  const size_t close = hostPort.rfind(']');
  const size_t colon = hostPort.rfind(':');
  if (colon != std::string_view::npos && (close == std::string_view::npos || colon > close)) {
    host = hostPort.substr(0, colon);
    address.port = std::string(hostPort.substr(colon + 1));
  }
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (host.empty() || address.port.empty()) return Fail("url " + Quote(url) + ": no host or port");
  address.host = std::string(host);
  return address;
}

HttpConnection::~HttpConnection() { disconnect(); }

void HttpConnection::disconnect() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  buffer_.clear();
}

// Tries each resolved address in turn and keeps the first that connects; lastError holds the errno
// text of the latest failure for the message.
Status HttpConnection::connect() {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (const int rc = ::getaddrinfo(address_.host.c_str(), address_.port.c_str(), &hints, &found); rc != 0) {
    return Fail(fmt::format("resolving {}: {}", address_.host, ::gai_strerror(rc)));
  }
  std::string lastError = "no address";
  for (addrinfo* at = found; at != nullptr; at = at->ai_next) {
    const int fd = ::socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC, at->ai_protocol);
    if (fd < 0) {
      lastError = std::strerror(errno);
      continue;
    }
    if (::connect(fd, at->ai_addr, at->ai_addrlen) == 0) {
      const int one = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      fd_ = fd;
      break;
    }
    lastError = std::strerror(errno);
    ::close(fd);
  }
  ::freeaddrinfo(found);
  if (fd_ < 0) return Fail(fmt::format("connecting to {}:{}: {}", address_.host, address_.port, lastError));
  return {};
}

Status HttpConnection::sendAll(std::string_view head, std::string_view body) {
  // Two iovecs let sendmsg send the head and body together without copying them into one buffer;
  // an empty body sends the head alone.
  iovec parts[2] = {{const_cast<char*>(head.data()), head.size()}, {const_cast<char*>(body.data()), body.size()}};
  iovec* at = parts;
  int count = body.empty() ? 1 : 2;
  while (count > 0) {
    msghdr message{};
    message.msg_iov = at;
    message.msg_iovlen = count;
    // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a SIGPIPE.
    const ssize_t sent = ::sendmsg(fd_, &message, MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      return Fail(std::string("sending request: ") + std::strerror(errno));
    }
    // Handles partial sends. Example: head 100 bytes, body 50, sent 120: the head iovec is dropped
    // with 20 left, so the body advances by 20 and 30 bytes remain.
    size_t left = static_cast<size_t>(sent);
    while (count > 0 && left >= at->iov_len) {
      left -= at->iov_len;
      ++at;
      --count;
    }
    if (count > 0) {
      at->iov_base = static_cast<char*>(at->iov_base) + left;
      at->iov_len -= left;
    }
  }
  return {};
}

Result<HttpAnswer> HttpConnection::readAnswer() {
  // Receives at least one byte per call into a 64 KiB stack chunk, retrying on EINTR; end of
  // stream before a full answer is an error.
  auto fill = [this]() -> Status {
    char chunk[64 << 10];
    for (;;) {
      const ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
      if (got > 0) {
        buffer_.append(chunk, static_cast<size_t>(got));
        return {};
      }
      if (got == 0) return Fail("server closed the connection before answering");
      if (errno != EINTR) return Fail(std::string("reading answer: ") + std::strerror(errno));
    }
  };
  // Receives until the blank line that ends the headers is in the buffer.
  size_t headEnd;
  while ((headEnd = buffer_.find("\r\n\r\n")) == std::string::npos) NIMBO_RETURN_IF_ERROR(fill());

  const std::string_view head(buffer_.data(), headEnd);
  HttpAnswer answer;
  // "HTTP/1.1 200 OK"
  const size_t space = head.find(' ');
  // Reads the code after the first space, so "HTTP/1.1 200 OK" gives 200.
  if (space == std::string_view::npos ||
      std::from_chars(head.data() + space + 1, head.data() + head.size(), answer.status).ec != std::errc()) {
    return Fail("malformed answer from server");
  }
  size_t length = 0;
  bool closes = false;
  // Starts at the CRLF that ends the status line; the last header has no CRLF inside `head`, so
  // `next` is npos and the substring runs to the end.
  for (size_t at = head.find("\r\n"); at != std::string_view::npos && at < head.size();) {
    const size_t next = head.find("\r\n", at + 2);
    const std::string_view line = head.substr(at + 2, next == std::string_view::npos ? std::string_view::npos : next - at - 2);
    at = next;
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view name = line.substr(0, colon);
    const std::string_view value = trim(line.substr(colon + 1));
    if (iequals(name, "Content-Length")) {
      // A missing or unparsable Content-Length leaves `length` at 0, and the body is read as
      // empty.
      std::from_chars(value.data(), value.data() + value.size(), length);
    } else if (iequals(name, "Connection")) {
      closes = iequals(value, "close");
    }
  }
  // Skips the four bytes of the blank line.
  const size_t bodyStart = headEnd + 4;
  while (buffer_.size() < bodyStart + length) NIMBO_RETURN_IF_ERROR(fill());
  answer.body = buffer_.substr(bodyStart, length);
  // Bytes past this answer stay in buffer_ for the next read.
  buffer_.erase(0, bodyStart + length);
  if (closes) disconnect();
  return answer;
}

Result<HttpAnswer> HttpConnection::Request(std::string_view method, std::string_view target, std::string_view body) {
  // Connects lazily, also after an earlier disconnect.
  if (fd_ < 0) NIMBO_RETURN_IF_ERROR(connect());
  const std::string authorization =
      address_.bearerKey.empty() ? "" : "Authorization: Bearer " + address_.bearerKey + "\r\n";
  const std::string head = fmt::format(
      "{} {}{} HTTP/1.1\r\nHost: {}:{}\r\n{}Content-Type: application/json\r\nContent-Length: {}\r\n\r\n", method,
      address_.base, target, address_.host, address_.port, authorization, body.size());
  auto answer = [&]() -> Result<HttpAnswer> {
    NIMBO_RETURN_IF_ERROR(sendAll(head, body));
    return readAnswer();
  }();
  // Dropping the socket on any failure keeps a half-sent request or unread bytes from mixing into
  // the next exchange.
  if (!answer) disconnect();
  return answer;
}

}  // namespace nimbo::loader
