// What the server is told: where it listens, how many workers answer,
// the limits and deadlines of a connection, and HTTPS (see CimServer.h for
// what each limit answers). zarn-cimd fills it from its settings.
#ifndef ZARN_CIMXML_SERVEROPTIONS_H
#define ZARN_CIMXML_SERVEROPTIONS_H

#include <cstddef>
#include <string>

namespace ZARN {
namespace CimXml {

struct ServerOptions {
  std::string address = "127.0.0.1";
  int port = 5988;  // 0: any free port
  int threads = 16;
  std::size_t maxRequestSize = 4 * 1024 * 1024;
  int keepAliveRequests = 100;
  int keepAliveTimeout = 5;
  int requestTimeout = 30;
  int headerTimeout = 10;
  int maxConnections = 1024;
  int maxConnectionsPerAddress = 64;
  std::string realm = "zarn-cimd";
  // Threads that do the socket work; the operations run on `threads`.
  int ioThreads = 4;
  // How long stop() lets requests in progress finish, in milliseconds.
  int stopGraceMs = 5000;
  // HTTPS beside plain HTTP when both are set (PEM files).
  std::string tlsCertificate;
  std::string tlsPrivateKey;
  std::string httpsAddress = "127.0.0.1";
  int httpsPort = 5989;  // 0: any free port
  // The plain listener then offers no Basic challenge and answers 403, so
  // that no password travels in the clear.
  bool refusePlainCredentials = false;
};

}  // namespace CimXml
}  // namespace ZARN

#endif  // ZARN_CIMXML_SERVEROPTIONS_H
