#include "CimStubServer.h"

#include <arpa/inet.h>
#include <openssl/ssl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace zarn_test {

namespace {

// The server never outlives this, whatever the test does; a connection gets
// kConnectionTime to send its request (and a hanging answer holds it that
// long). Both are far beyond what a client takes on a busy machine.
const auto kLifetime = std::chrono::seconds(120);
const auto kConnectionTime = std::chrono::seconds(30);
const int kPollMilliseconds = 50;

// Port 0 lets the kernel pick a free port, and getsockname reads the number back. On failure the
// result is -1 and port keeps its old value.
int boundSocket(int& port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    return -1;
  }
  port = ntohs(address.sin_port);
  return fd;
}

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string trim(const std::string& text) {
  std::size_t start = text.find_first_not_of(" \t");
  if (start == std::string::npos) return std::string();
  std::size_t end = text.find_last_not_of(" \t\r");
  return text.substr(start, end - start + 1);
}

}  // namespace

std::string StubRequest::header(const std::string& lowerName) const {
  auto found = headers.find(lowerName);
  return found != headers.end() ? found->second : std::string();
}

CimStubServer::CimStubServer(StubReply reply, int maxConnections, SSL_CTX* tls)
    : m_reply(std::move(reply)), m_maxConnections(maxConnections), m_tls(tls) {
  // OpenSSL writes without MSG_NOSIGNAL; a client that hangs up on the server
  // must not end the test process.
  ::signal(SIGPIPE, SIG_IGN);
  m_listen = boundSocket(m_port);
  if (m_listen >= 0 && ::listen(m_listen, 8) != 0) {
    ::close(m_listen);
    m_listen = -1;
  }
  // The socket already listens when the constructor returns, so a client may connect before the
  // thread first polls. If the setup failed there is no thread to join.
  if (m_listen >= 0) m_thread = std::thread(&CimStubServer::serve, this);
}

// The thread is joined before the socket is closed, because serve() polls that descriptor until it
// ends.
CimStubServer::~CimStubServer() {
  stop();
  if (m_listen >= 0) ::close(m_listen);
}

std::string CimStubServer::url() const { return "http://127.0.0.1:" + std::to_string(m_port); }

void CimStubServer::stop() {
  m_stop = true;
  if (m_thread.joinable()) m_thread.join();
}

std::vector<StubRequest> CimStubServer::requests() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_requests;
}

void CimStubServer::serve() {
  const auto deadline = std::chrono::steady_clock::now() + kLifetime;
  int served = 0;
  while (!m_stop && served < m_maxConnections && std::chrono::steady_clock::now() < deadline) {
    pollfd waiting{m_listen, POLLIN, 0};
    // Waking every 50 ms lets the loop notice m_stop and the deadline; a bare accept would block
    // until a client came.
    if (::poll(&waiting, 1, kPollMilliseconds) <= 0) continue;
    int connection = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    handle(connection);
    ::close(connection);
    // Failed handshakes and incomplete requests count towards m_maxConnections too.
    ++served;
  }
}

namespace {

// Runs when handle() returns, before serve() closes the connection, so the shutdown notice can
// still be sent.
struct SslDeleter {
  void operator()(SSL* ssl) const {
    SSL_shutdown(ssl);
    SSL_free(ssl);
  }
};

}  // namespace

void CimStubServer::handle(int connection) {
  const auto deadline = std::chrono::steady_clock::now() + kConnectionTime;
  std::unique_ptr<SSL, SslDeleter> ssl;
  if (m_tls != nullptr) {
    // TLS reads block, bounded by the socket's time-outs.
    timeval limit{static_cast<time_t>(kConnectionTime.count()), 0};
    setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    SSL* session = SSL_new(m_tls);
    if (session == nullptr) return;
    SSL_set_fd(session, connection);
    if (SSL_accept(session) != 1) {  // the client refused the certificate
      SSL_free(session);
      return;
    }
    ssl.reset(session);
  }
  // Bytes read; 0 when the peer is gone; -1 when nothing came yet.
  auto receive = [&](char* buffer, std::size_t size) -> ssize_t {
    if (ssl) {
      int got = SSL_read(ssl.get(), buffer, static_cast<int>(size));
      return got > 0 ? got : 0;
    }
    pollfd waiting{connection, POLLIN, 0};
    if (::poll(&waiting, 1, kPollMilliseconds) <= 0) return -1;
    ssize_t got = ::recv(connection, buffer, size, 0);
    return got > 0 ? got : 0;
  };
  auto sendAll = [&](const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
      ssize_t put = ssl ? SSL_write(ssl.get(), data.data() + sent, static_cast<int>(data.size() - sent))
                        : ::send(connection, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
      if (put <= 0) return;
      sent += static_cast<std::size_t>(put);
    }
  };

  std::string data;
  std::size_t headerEnd = std::string::npos;
  std::size_t wanted = std::string::npos;
  while (!m_stop && std::chrono::steady_clock::now() < deadline) {
    if (headerEnd != std::string::npos && data.size() >= headerEnd + 4 + wanted) break;
    char buffer[4096];
    ssize_t got = receive(buffer, sizeof buffer);
    if (got < 0) continue;
    if (got == 0) break;
    data.append(buffer, static_cast<std::size_t>(got));
    if (!std::isupper(static_cast<unsigned char>(data[0]))) return;  // not HTTP (a TLS hello)
    if (headerEnd == std::string::npos) {
      headerEnd = data.find("\r\n\r\n");
      if (headerEnd != std::string::npos) {
        std::string head = lower(data.substr(0, headerEnd));
        std::size_t field = head.find("\r\ncontent-length:");
        wanted = field == std::string::npos
                     ? 0
                     : std::strtoul(head.c_str() + field + 17, nullptr, 10);
      }
    }
  }
  if (headerEnd == std::string::npos) return;

  StubRequest request;
  std::size_t lineEnd = data.find("\r\n");
  std::string requestLine = data.substr(0, lineEnd);
  std::size_t space = requestLine.find(' ');
  std::size_t space2 = requestLine.find(' ', space + 1);
  request.method = requestLine.substr(0, space);
  request.target = requestLine.substr(space + 1, space2 - space - 1);
  std::size_t pos = lineEnd + 2;
  while (pos < headerEnd) {
    std::size_t next = data.find("\r\n", pos);
    std::string line = data.substr(pos, next - pos);
    std::size_t colon = line.find(':');
    if (colon != std::string::npos)
      request.headers[lower(trim(line.substr(0, colon)))] = trim(line.substr(colon + 1));
    pos = next + 2;
  }
  request.body = data.substr(headerEnd + 4);
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requests.push_back(request);
  }

  if (m_reply.hang) {
    char buffer[256];
    while (!m_stop && std::chrono::steady_clock::now() < deadline)
      if (receive(buffer, sizeof buffer) == 0) return;  // the client gave up
    return;
  }
  std::string response = "HTTP/1.1 " + std::to_string(m_reply.status) + " " + m_reply.reason +
                         "\r\n";
  for (const std::string& header : m_reply.headers) response += header + "\r\n";
  response += "Content-Length: " + std::to_string(m_reply.body.size()) + "\r\n";
  response += "Connection: close\r\n\r\n";
  response += m_reply.body;
  sendAll(response);
}

// The port is bound but never listened on, so connections to it are refused, and holding the
// socket keeps the number from being given to another.
ClosedPort::ClosedPort() { m_socket = boundSocket(m_port); }

ClosedPort::~ClosedPort() {
  if (m_socket >= 0) ::close(m_socket);
}

}  // namespace zarn_test
