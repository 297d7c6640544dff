/*
 * Answers CIM-XML requests over HTTP at /cimom. The public methods forward to Impl, which sets up
 * the HTTP library in its constructor; bind has to succeed before run is called. Each POST goes
 * through serve: the user is authenticated, headers and body are parsed, the operations produce
 * the response body, and the outcome is logged. Requests run at once on the pool's threads and
 * share the operations, the authenticator and the log.
 */
#include "zarn/cimxml/CimServer.h"

#include <httplib.h>


#include "zarn/cimxml/BasicCredentials.h"
#include "zarn/cimxml/CimRequest.h"
#include "zarn/cimxml/CimStatusCode.h"

namespace ZARN {
namespace CimXml {

class CimServer::Impl {
 public:
  Impl(const ServerOptions& options, const CimOperations& operations, Authenticator* authenticator,
       HostLog& log)
      : m_options(options), m_operations(operations), m_authenticator(authenticator), m_log(log) {
    const std::size_t threads = static_cast<std::size_t>(options.threads);
    // The library calls this when it starts listening and owns the pool it gets. The thread count
    // is captured by value, because the constructor's local is gone by then.
    m_http.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    m_http.set_keep_alive_max_count(static_cast<std::size_t>(options.keepAliveRequests));
    m_http.set_keep_alive_timeout(options.keepAliveTimeout);
    m_http.set_read_timeout(options.requestTimeout, 0);
    m_http.set_write_timeout(options.requestTimeout, 0);
    m_http.set_payload_max_length(options.maxRequestSize);
    // Headers and body go out in separate writes; without this, Nagle and
    // delayed acknowledgements hold every answer back by tens of milliseconds.
    m_http.set_tcp_nodelay(true);
    // The library's default also sets SO_REUSEPORT, which would let a second
    // host bind the same port and take half the connections (and run a
    // second scheduler over the same store). Reusing an address in TIME_WAIT
    // is all a restart needs.
    m_http.set_socket_options([](socket_t sock) {
      int yes = 1;
      setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    m_http.Post("/cimom", [this](const httplib::Request& req, httplib::Response& res) { serve(req, res); });
    // Without this route a GET would be answered 404, as if the path did not exist; 405 with Allow
    // tells the client to use POST.
    m_http.Get("/cimom", [](const httplib::Request&, httplib::Response& res) {
      res.status = 405;
      res.set_header("Allow", "POST");
    });
    // M-POST (the HTTP Extension Framework's POST) is answered 501, so that
    // clients send the request again as a plain POST. The library refuses
    // a method it does not know before reading the headers, so the rest of
    // that request is still unread: the connection must close.
    m_http.set_error_handler(httplib::Server::HandlerWithResponse(
        [](const httplib::Request& req, httplib::Response& res) {
          // 400 also covers other bad requests, so the method is tested too; Unhandled leaves
          // those answers as they are.
          if (res.status != 400 || req.method != "M-POST") return httplib::Server::HandlerResponse::Unhandled;
          res.status = 501;
          res.set_header("Connection", "close");
          return httplib::Server::HandlerResponse::Handled;
        }));
    // What the HTTP library refuses before a handler runs (a body over the
    // limit, a request it cannot read) is logged here.
    m_http.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
      // A 400 for /cimom is left out of the second case, because serve logs the requests it
      // refuses itself.
      if (res.status == 413)
        m_log.write(LogLevel::Warn, req.remote_addr + ": request body over " +
                                        std::to_string(m_options.maxRequestSize) + " bytes refused");
      else if (res.status == 400 && req.path != "/cimom")
        m_log.write(LogLevel::Warn, req.remote_addr + ": unreadable HTTP request refused");
    });
  }

  bool bind(std::string* error) {
    // With port 0 the system picks the port and the call returns it, or a negative number on
    // failure. With a fixed port the call returns only success, so the number is taken from the
    // options.
    if (m_options.port == 0) {
      m_port = m_http.bind_to_any_port(m_options.address);
    } else if (m_http.bind_to_port(m_options.address, m_options.port)) {
      m_port = m_options.port;
    } else {
      m_port = -1;
    }
    if (m_port <= 0) {
      *error = "cannot listen on " + m_options.address + " port " + std::to_string(m_options.port);
      return false;
    }
    return true;
  }

  // This is -1 until bind has succeeded; with port 0 configured it is the port that was picked.
  int port() const { return m_port; }
  // Blocks while the server is listening, so stop has to come from another thread or from a
  // handler.
  bool run() { return m_http.listen_after_bind(); }
  void stop() { m_http.stop(); }

 private:
  // Presence is kept apart from the value, so that the parser can tell a missing header from an
  // empty one. For CIMBatch only the presence is passed on.
  static CimHttpHeaders cimHeaders(const httplib::Request& req) {
    CimHttpHeaders h;
    auto take = [&](const char* name, bool* has, std::string* value) {
      *has = req.has_header(name);
      if (*has && value) *value = req.get_header_value(name);
    };
    take("CIMOperation", &h.hasOperation, &h.operation);
    take("CIMMethod", &h.hasMethod, &h.method);
    take("CIMObject", &h.hasObject, &h.object);
    take("CIMProtocolVersion", &h.hasProtocolVersion, &h.protocolVersion);
    take("CIMBatch", &h.hasBatch, nullptr);
    return h;
  }

  // The authenticated user, or false with the 401 answer made.
  bool authenticate(const httplib::Request& req, httplib::Response& res, std::string* user) {
    BasicCredentials credentials;
    std::string detail;
    // Starting from Refused means that missing or malformed credentials end in the same 401 as a
    // wrong password, without a call to the authenticator.
    AuthResult result = AuthResult::Refused;
    if (!req.has_header("Authorization")) {
      detail = "no credentials";
    } else if (!parseBasicCredentials(req.get_header_value("Authorization"), &credentials)) {
      detail = "credentials that are not HTTP Basic";
    } else {
      result = m_authenticator->authenticate(credentials.user, credentials.password, req.remote_addr, &detail);
    }
    if (result == AuthResult::Accepted) {
      *user = credentials.user;
      return true;
    }
    // An authenticator that cannot decide is the host's problem and is logged as an error; the
    // client sees the same 401 either way.
    const LogLevel level = result == AuthResult::Unavailable ? LogLevel::Error : LogLevel::Warn;
    if (m_log.enabled(level))
      m_log.write(level, req.remote_addr + ": authentication failed" +
                             (credentials.user.empty() ? std::string()
                                                       : " for user '" + HostLog::printable(credentials.user) + "'") +
                             ": " + detail);
    res.status = 401;
    // The realm goes between the quotes unescaped, so it may hold no quote or backslash, which
    // applySetting also demands of the realm setting.
    res.set_header("WWW-Authenticate", "Basic realm=\"" + m_options.realm + "\"");
    return false;
  }

  void serve(const httplib::Request& req, httplib::Response& res) {
    std::string user;
    // With a null authenticator every request is served, the user stays empty and the operations
    // get a default caller context.
    if (m_authenticator && !authenticate(req, res, &user)) return;
    const std::string who = req.remote_addr + (user.empty() ? std::string() : " " + user);
    // Declared outside the try block, because the handler below needs the parsed request to build
    // an error response for it.
    CimRequest request;
    bool parsed = false;
    try {
      ProtocolError error;
      // A request refused here never reaches the operations; the client gets the parser's HTTP
      // status and a CIMError header instead of a CIM response body.
      if (!parseCimRequest(cimHeaders(req), req.body, &request, &error)) {
        res.status = error.httpStatus;
        res.set_header("CIMError", error.cimError);
        m_log.write(LogLevel::Warn, who + ": request refused (" + std::to_string(error.httpStatus) + " " +
                                        error.cimError + "): " + HostLog::printable(error.message));
        return;
      }
      parsed = true;
      const Host::CallContext caller = user.empty() ? Host::CallContext() : Host::CallContext::forUser(user);
      OperationOutcome outcome;
      // A failed CIM operation also comes back as a body and is sent with HTTP status 200. The
      // outcome serves only the log line below.
      std::string body = m_operations.respond(request, caller, &outcome);
      answer(res, std::move(body));
      if (m_log.enabled(LogLevel::Info)) {
        std::string line = who + " " + HostLog::printable(request.methodName) + " " +
                           HostLog::printable(request.nameSpace) + ": ";
        // A success ends as in "GetInstance root/cimv2: ok"; a failure has the status name and the
        // description in place of "ok".
        line += outcome.cimStatus == CIM_OK ? std::string("ok")
                                            : std::string(cimStatusName(outcome.cimStatus)) + " " +
                                                  HostLog::printable(outcome.description);
        m_log.write(LogLevel::Info, line);
      }
    } catch (const std::exception& e) {
      m_log.write(LogLevel::Error, who + ": request failed: " + HostLog::printable(e.what()));
      // Once the request is parsed, the client can still get a proper CIM error response. The
      // exception's text goes to the log only, and the client is told just that the request
      // failed. If building that response throws as well, control falls through to the plain 500.
      if (parsed) {
        try {
          answer(res, CimOperations::errorResponse(request, CIM_FAILED, "the host could not complete the request"));
          return;
        } catch (...) {
        }
      }
      res.status = 500;
    }
  }

  static void answer(httplib::Response& res, std::string body) {
    res.status = 200;
    res.set_header("CIMOperation", "MethodResponse");
    res.body = std::move(body);
    res.set_header("Content-Type", "application/xml; charset=\"utf-8\"");
  }

  const ServerOptions m_options;
  // Operations, authenticator and log are borrowed, so they have to outlive the server; the
  // options are a copy.
  const CimOperations& m_operations;
  Authenticator* m_authenticator;
  HostLog& m_log;
  httplib::Server m_http;
  int m_port = -1;
};

CimServer::CimServer(const ServerOptions& options, const CimOperations& operations, Authenticator* authenticator,
                     HostLog& log)
    : m_impl(new Impl(options, operations, authenticator, log)) {}

CimServer::~CimServer() = default;

bool CimServer::bind(std::string* error) { return m_impl->bind(error); }
int CimServer::port() const { return m_impl->port(); }
bool CimServer::run() { return m_impl->run(); }
void CimServer::stop() { m_impl->stop(); }

}  // namespace CimXml
}  // namespace ZARN
