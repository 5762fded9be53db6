/*
 * Speaks HTTP/1.1 to a server on the loopback address. The constructor connects, Request formats
 * one request and sends it through SendRaw, and ReadReply parses the answer out of buffer_. fill
 * tops buffer_ up from the socket whenever it needs more bytes. buffer_ keeps any bytes read past
 * one reply, so several requests can share one connection as long as each reply is read before the
 * next request is sent. Fetch sends one request on a fresh connection, which closes when Fetch
 * returns.
 */
#include "http_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

namespace nimbo::e2e {

HttpConnection::HttpConnection(int port) {
  fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The 30-second receive timeout makes a stalled recv in fill fail instead of blocking forever,
  // so a server that never answers ends ReadReply with whatever it has so far.
  timeval timeout{30, 0};
  ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd_);
    // An fd_ of -1 marks a failed connect: Connected reports it, and the destructor and
    // CloseSending leave the socket alone.
    fd_ = -1;
  }
}

HttpConnection::~HttpConnection() {
  if (fd_ >= 0) ::close(fd_);
}

void HttpConnection::CloseSending() {
  // SHUT_WR signals end of stream to the server and leaves the reading half open.
  if (fd_ >= 0) ::shutdown(fd_, SHUT_WR);
}

bool HttpConnection::SendRaw(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // send may write fewer bytes than asked, so the loop resumes at done. MSG_NOSIGNAL turns a
    // closed peer into an error return instead of SIGPIPE.
    const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool HttpConnection::fill() {
  char buf[65536];
  const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
  // Zero means the peer closed; a negative value is an error or the receive timeout. Either one
  // ends the caller's wait.
  if (n <= 0) return false;
  buffer_.append(buf, static_cast<size_t>(n));
  return true;
}

HttpReply HttpConnection::ReadReply(bool withBody) {
  HttpReply reply;
  size_t end;
  // Reads until the blank line that ends the headers; if the connection ends first, the default
  // reply with status 0 is returned.
  while ((end = buffer_.find("\r\n\r\n")) == std::string::npos) {
    if (!fill()) return reply;
  }
  const std::string head = buffer_.substr(0, end);
  // Drops the head and its four-byte terminator, leaving any body bytes and any later replies in
  // buffer_.
  buffer_.erase(0, end + 4);
  size_t lineEnd = head.find("\r\n");
  const std::string statusLine = head.substr(0, lineEnd);
  // The status digits start nine characters in, just after "HTTP/1.1 ": "HTTP/1.1 404 Not Found"
  // gives 404.
  reply.status = std::stoi(statusLine.substr(9, 3));
  // The last header has no CRLF after it, so lineEnd becomes npos, that line is taken whole, and
  // the loop stops.
  while (lineEnd != std::string::npos) {
    const size_t start = lineEnd + 2;
    lineEnd = head.find("\r\n", start);
    const std::string line = head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    // Names are lowered so Header finds them whatever case the server used; a repeated name keeps
    // its last value.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(' '));
    reply.headers[name] = value;
  }
  const std::string length = reply.Header("content-length");
  // No Content-Length, or a HEAD request, means no body is read. "Content-Length: 12" waits until
  // 12 bytes are buffered.
  const size_t want = length.empty() || !withBody ? 0 : std::stoul(length);
  while (buffer_.size() < want) {
    if (!fill()) break;
  }
  reply.body = buffer_.substr(0, want);
  // The min covers a connection that closed before want bytes arrived, so erase removes only what
  // is actually there.
  buffer_.erase(0, std::min(want, buffer_.size()));
  return reply;
}

HttpReply HttpConnection::Request(const std::string& method, const std::string& target, const std::string& body,
                                  const std::map<std::string, std::string>& headers) {
  std::string request = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  for (const auto& [name, value] : headers) request += name + ": " + value + "\r\n";
  if (!body.empty() || method == "PUT" || method == "POST") {
    // PUT and POST always carry a length, so an empty body goes out as "Content-Length: 0".
    request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  }
  request += "\r\n" + body;
  if (!SendRaw(request)) return {};
  // HEAD answers announce a length but carry no body.
  return ReadReply(/*withBody=*/method != "HEAD");
}

HttpReply Fetch(int port, const std::string& method, const std::string& target, const std::string& body,
                const std::map<std::string, std::string>& headers) {
  // The socket closes when connection leaves scope, after the reply has been read.
  HttpConnection connection(port);
  return connection.Request(method, target, body, headers);
}

}  // namespace nimbo::e2e
