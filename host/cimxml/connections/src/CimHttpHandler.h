// What the host answers to an HTTP request, apart from the connection it
// came on: the checks on the request line and headers, the Basic
// credentials, and the CIM operation itself. The transport calls these in
// order (check(), then authenticate() and answer() on a worker thread) and
// writes what they return; none of them sees a socket.
#ifndef ZARN_CIMXML_CIMHTTPHANDLER_H
#define ZARN_CIMXML_CIMHTTPHANDLER_H

#include <boost/beast/http.hpp>
#include <chrono>
#include <string>

#include "zarn/cimxml/authentication/Authenticator.h"
#include "zarn/cimxml/operations/CimOperations.h"
#include "zarn/cimxml/connections/ServerOptions.h"
#include "zarn/cimxml/common/HostLog.h"
#include "zarn/cimxml/connections/LoginThrottle.h"

namespace ZARN {
namespace CimXml {

using HttpRequest = boost::beast::http::request<boost::beast::http::string_body>;
using HttpResponse = boost::beast::http::response<boost::beast::http::string_body>;

class CimHttpHandler {
 public:
  CimHttpHandler(const ServerOptions& options, const CimOperations& operations, Authenticator* authenticator,
                 HostLog& log)
      : m_options(options), m_operations(operations), m_authenticator(authenticator), m_log(log) {}

  // On the request line and headers alone: false with the answer made when
  // the request goes no further (M-POST, another path or method, a plain
  // connection that may carry no credentials).
  bool check(const HttpRequest& request, const std::string& peer, bool secure, HttpResponse* response) const;

  bool needsCredentials() const { return m_authenticator != nullptr; }
  // The authenticated user, or false with the 401 answer made and `delay`
  // (when given) set to how long that answer is to wait: repeated failures
  // for one user or from one address are answered more and more slowly. The
  // transport waits on a timer, not on a worker.
  bool authenticate(const HttpRequest& request, const std::string& peer, std::string* user,
                    HttpResponse* response, std::chrono::milliseconds* delay = nullptr) const;

  // The answer to a complete request that passed the checks. With a
  // writer, a long answer's beginning may go to it as it is produced, with
  // the status and headers already in `response` (which then holds the
  // rest). false: the answer failed after its beginning had gone, and the
  // transport must end the message as broken rather than complete it.
  bool answer(const HttpRequest& request, const std::string& peer, const std::string& user,
              HttpResponse* response, ResponseWriter* writer = nullptr) const;

 private:
  const ServerOptions& m_options;
  const CimOperations& m_operations;
  Authenticator* m_authenticator;
  HostLog& m_log;
  mutable LoginThrottle m_throttle;
};

}  // namespace CimXml
}  // namespace ZARN

#endif  // ZARN_CIMXML_CIMHTTPHANDLER_H
