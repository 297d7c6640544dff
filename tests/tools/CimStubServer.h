// A tiny HTTP server on 127.0.0.1 that stands in for a broker: it answers each
// connection with one canned response and records what it received. It lives
// at most two minutes and serves a bounded number of connections, then stops
// by itself.
#ifndef ZARN_TESTS_TOOLS_CIMSTUBSERVER_H
#define ZARN_TESTS_TOOLS_CIMSTUBSERVER_H

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;

namespace zarn_test {

struct StubReply {
  int status = 200;
  std::string reason = "OK";
  std::vector<std::string> headers;  // "Name: value"
  std::string body;
  bool hang = false;  // read the request, then never answer
};

struct StubRequest {
  std::string method;  // "POST"
  std::string target;  // "/cimom"
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;

  std::string header(const std::string& lowerName) const;
};

class CimStubServer {
 public:
  // With `tls` (see TlsIdentity.h) the server speaks HTTPS.
  explicit CimStubServer(StubReply reply, int maxConnections = 1, SSL_CTX* tls = nullptr);
  ~CimStubServer();
  CimStubServer(const CimStubServer&) = delete;
  CimStubServer& operator=(const CimStubServer&) = delete;

  bool ok() const { return m_listen >= 0; }
  int port() const { return m_port; }
  std::string url() const;  // "http://127.0.0.1:PORT"

  // Stops serving and waits for the server thread; then the requests are all
  // recorded.
  void stop();
  std::vector<StubRequest> requests();

 private:
  void serve();
  void handle(int connection);

  StubReply m_reply;
  int m_maxConnections;
  SSL_CTX* m_tls;
  int m_listen = -1;
  int m_port = 0;
  std::atomic<bool> m_stop{false};
  std::mutex m_mutex;
  std::vector<StubRequest> m_requests;
  std::thread m_thread;
};

// A local port with nothing listening on it: it stays bound (without listen)
// for the object's life, so connecting to it is refused and no other process
// can take it meanwhile.
class ClosedPort {
 public:
  ClosedPort();
  ~ClosedPort();
  ClosedPort(const ClosedPort&) = delete;
  ClosedPort& operator=(const ClosedPort&) = delete;
  int port() const { return m_port; }

 private:
  int m_socket = -1;
  int m_port = 0;
};

}  // namespace zarn_test

#endif
