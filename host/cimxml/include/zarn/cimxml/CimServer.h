// The HTTP side of the host: CIM operation requests are POSTed to "/cimom"
// (DSP0200), checked for credentials when an authenticator is given, parsed,
// and answered by the operations. HTTP/1.1 with keep-alive; a bounded pool
// of threads serves the connections, each request on one of them with its
// own request context.
//
//   401  no or wrong credentials (with a Basic challenge)
//   400, 501 with a CIMError header   a request the standard refuses over HTTP
//   501  M-POST (clients retry with POST), and the connection closes
//   413  a body over the size limit
//   404, 405   another path, another method
//   200  every CIM response, a CIM error included
#ifndef ZARN_CIMXML_CIMSERVER_H
#define ZARN_CIMXML_CIMSERVER_H

#include <cstddef>
#include <memory>
#include <string>

#include "zarn/cimxml/Authenticator.h"
#include "zarn/cimxml/CimOperations.h"
#include "zarn/cimxml/HostLog.h"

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
  std::string realm = "zarn-cimd";
};

class CimServer {
 public:
  // `authenticator` null: no credentials are asked for and requests carry
  // no principal. Operations, authenticator and log must outlive the server.
  CimServer(const ServerOptions& options, const CimOperations& operations, Authenticator* authenticator,
            HostLog& log);
  ~CimServer();
  CimServer(const CimServer&) = delete;
  CimServer& operator=(const CimServer&) = delete;

  // Binds the listening socket; false with `error` when it cannot.
  bool bind(std::string* error);
  // The port bound (the one chosen, for port 0).
  int port() const;
  // Serves until stop(); false when serving could not start.
  bool run();
  // Ends run() from any thread; connections being served finish first.
  void stop();

  class Impl;

 private:
  std::unique_ptr<Impl> m_impl;
};

}  // namespace CimXml
}  // namespace ZARN

#endif  // ZARN_CIMXML_CIMSERVER_H
