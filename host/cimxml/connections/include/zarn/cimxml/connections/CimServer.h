// The HTTP side of the host: CIM operation requests are POSTed to "/cimom"
// (DSP0200), checked for credentials when an authenticator is given, parsed,
// and answered by the operations. HTTP/1.1 with keep-alive, and HTTPS on a
// second listener when a certificate is given.
//
// A few I/O threads read and write every socket without blocking; a request
// reaches the pool of `threads` workers only once it is complete, so an
// idle or slow client costs a socket, never a worker (a worker that has
// just answered on a keep-alive connection may wait a millisecond for the
// next request, and only while no other work waits). Deadlines are
// absolute: the headers within `headerTimeout` of the first byte, the whole
// request within `requestTimeout`, an idle keep-alive connection within
// `keepAliveTimeout`. Connections past `maxConnections` in all, or past
// `maxConnectionsPerAddress` from one address, are closed at once.
//
//   401  no or wrong credentials (with a Basic challenge)
//   400, 501 with a CIMError header   a request the standard refuses over HTTP
//   501  M-POST (clients retry with POST), and the connection closes
//   413  a body over the size limit
//   403  a request on the plain listener while `refusePlainCredentials`
//   404, 405   another path, another method
//   431  headers over 64 KiB
//   200  every CIM response, a CIM error included
#ifndef ZARN_CIMXML_CIMSERVER_H
#define ZARN_CIMXML_CIMSERVER_H

#include <cstddef>
#include <memory>
#include <string>

#include "zarn/cimxml/authentication/Authenticator.h"
#include "zarn/cimxml/operations/CimOperations.h"
#include "zarn/cimxml/common/HostLog.h"
#include "zarn/cimxml/connections/ServerOptions.h"

namespace ZARN {
namespace CimXml {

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
  // The ports bound (the one chosen, for port 0); httpsPort() is -1
  // without HTTPS.
  int port() const;
  int httpsPort() const;
  // Serves until stop(); false when serving could not start.
  bool run();
  // Ends run() from any thread, also before run() began: no connection is
  // accepted any more, idle ones close at once, and requests in progress
  // get up to `stopGraceMs` to finish.
  void stop();

  class Impl;

 private:
  std::unique_ptr<Impl> m_impl;
};

}  // namespace CimXml
}  // namespace ZARN

#endif  // ZARN_CIMXML_CIMSERVER_H
