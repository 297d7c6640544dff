/*
 * Turns one HTTP request into its response in three steps: refusal on the request line and
 * headers, the Basic login, then parsing and running the CIM operation. The first two steps return
 * false with the refusal already in the response. The last returns true for a complete answer, an
 * error included, and false when an answer already begun cannot be completed. The steps keep no
 * state about a request between them; the login alone changes something shared, the throttle's
 * failure counts.
 */
#include "CimHttpHandler.h"

#include "zarn/cimxml/authentication/BasicCredentials.h"
#include "zarn/cimxml/operations/CimRequest.h"
#include "zarn/cimxml/common/CimStatusCode.h"

namespace ZARN {
namespace CimXml {

namespace http = boost::beast::http;

namespace {

// Keeps presence apart from value, so the parser can tell a header sent empty from one not sent.
// Field names match in any case, and of a repeated header the first counts.
CimHttpHeaders cimHeaders(const HttpRequest& req) {
  CimHttpHeaders h;
  auto take = [&](const char* name, bool* has, std::string* value) {
    auto it = req.find(name);
    *has = it != req.end();
    if (*has && value) *value = std::string(it->value());
  };
  take("CIMOperation", &h.hasOperation, &h.operation);
  take("CIMMethod", &h.hasMethod, &h.method);
  take("CIMObject", &h.hasObject, &h.object);
  take("CIMProtocolVersion", &h.hasProtocolVersion, &h.protocolVersion);
  // Only the presence of CIMBatch is passed on, hence no place for its value.
  take("CIMBatch", &h.hasBatch, nullptr);
  return h;
}

// Setting a field replaces its earlier value, so a second call on the same response, as after an
// exception, leaves no duplicate headers.
void cimAnswer(HttpResponse* res, std::string body) {
  res->result(http::status::ok);
  res->set("CIMOperation", "MethodResponse");
  res->set(http::field::content_type, "application/xml; charset=\"utf-8\"");
  res->body() = std::move(body);
}

// Remembers whether anything went to the writer: after that, no other
// answer can be given in place of the one begun.
class WatchedWriter : public ResponseWriter {
 public:
  // `inner` may be null as long as write() is never called; answer() then passes no writer on at
  // all.
  explicit WatchedWriter(ResponseWriter* inner) : m_inner(inner) {}
  bool write(const std::string& piece) override {
    // Set before the inner write, so that a write that fails or throws halfway still counts as
    // begun.
    m_used = true;
    return m_inner->write(piece);
  }
  bool used() const { return m_used; }

 private:
  ResponseWriter* m_inner;
  bool m_used = false;
};

}  // namespace

bool CimHttpHandler::check(const HttpRequest& req, const std::string& peer, bool secure,
                           HttpResponse* res) const {
  // M-POST (the HTTP Extension Framework's POST) is answered 501, so that
  // clients send the request again as a plain POST.
  if (req.method_string() == "M-POST") {
    res->result(http::status::not_implemented);
    return false;
  }
  // The target must match exactly: "/cimom?x" or "/cimom/" is a 404. The path is tested before the
  // method, so GET on another path gives 404 and GET on "/cimom" gives 405.
  if (req.target() != "/cimom") {
    res->result(http::status::not_found);
    return false;
  }
  if (req.method() != http::verb::post) {
    res->result(http::status::method_not_allowed);
    res->set(http::field::allow, "POST");
    return false;
  }
  // Without an authenticator no password is asked for, so plain requests pass. Otherwise the
  // request is refused whether or not it carries credentials; that only changes the log line.
  if (m_authenticator && !secure && m_options.refusePlainCredentials) {
    // No challenge either: it would only ask for the password in the clear.
    if (m_log.enabled(LogLevel::Warn))
      m_log.write(LogLevel::Warn, peer + ": request over plain HTTP refused" +
                                      std::string(req.find(http::field::authorization) != req.end()
                                                      ? " (it carried credentials in the clear)"
                                                      : "") +
                                      "; use HTTPS or set allow_plain_http_credentials");
    res->result(http::status::forbidden);
    res->set(http::field::content_type, "text/plain");
    res->body() = "Credentials are not accepted over plain HTTP here; use HTTPS.\n";
    return false;
  }
  return true;
}

// Needs a non-null authenticator, so callers ask needsCredentials() first. `user` is written only
// on success.
bool CimHttpHandler::authenticate(const HttpRequest& req, const std::string& peer, std::string* user,
                                  HttpResponse* res, std::chrono::milliseconds* delay) const {
  if (delay) *delay = std::chrono::milliseconds(0);
  BasicCredentials credentials;
  std::string detail;
  // Stays Refused for a missing or unreadable header, which never reaches the authenticator.
  AuthResult result = AuthResult::Refused;
  auto it = req.find(http::field::authorization);
  if (it == req.end()) {
    detail = "no credentials";
  } else if (!parseBasicCredentials(std::string(it->value()), &credentials)) {
    detail = "credentials that are not HTTP Basic";
  } else {
    result = m_authenticator->authenticate(credentials.user, credentials.password, peer, &detail);
  }
  if (result == AuthResult::Accepted) {
    m_throttle.succeeded(credentials.user, peer);
    *user = credentials.user;
    return true;
  }
  // A client that sent no credentials is only being asked for them; a check
  // that could not be made (PAM down) is no guess.
  std::chrono::milliseconds wait(0);
  // A header that does not parse counts as a failure like a wrong password does.
  if (result == AuthResult::Refused && it != req.end()) wait = m_throttle.failed(credentials.user, peer);
  if (delay) *delay = wait;
  // A check that could not be made is the host's trouble and logged as an error, yet the client
  // gets the same 401, without a wait.
  const LogLevel level = result == AuthResult::Unavailable ? LogLevel::Error : LogLevel::Warn;
  if (m_log.enabled(level))
    m_log.write(level, peer + ": authentication failed" +
                           (credentials.user.empty() ? std::string()
                                                     : " for user '" + HostLog::printable(credentials.user) + "'") +
                           ": " + detail +
                           (wait.count() > 0 ? "; answered after " + std::to_string(wait.count()) + " ms"
                                             : std::string()));
  res->result(http::status::unauthorized);
  res->set(http::field::www_authenticate, "Basic realm=\"" + m_options.realm + "\"");
  return false;
}

bool CimHttpHandler::answer(const HttpRequest& req, const std::string& peer, const std::string& user,
                            HttpResponse* res, ResponseWriter* writer) const {
  const std::string who = peer + (user.empty() ? std::string() : " " + user);
  WatchedWriter watched(writer);
  CimRequest request;
  bool parsed = false;
  try {
    ProtocolError error;
    // A request that does not parse still has a complete answer, the status and CIMError header,
    // hence true.
    if (!parseCimRequest(cimHeaders(req), req.body(), &request, &error)) {
      res->result(static_cast<unsigned>(error.httpStatus));
      res->set("CIMError", error.cimError);
      m_log.write(LogLevel::Warn, who + ": request refused (" + std::to_string(error.httpStatus) + " " +
                                      error.cimError + "): " + HostLog::printable(error.message));
      return true;
    }
    // From here on `request` is filled in, so the catch block can build a CIM error that refers to
    // it.
    parsed = true;
    const Host::CallContext caller = user.empty() ? Host::CallContext() : Host::CallContext::forUser(user);
    OperationOutcome outcome;
    // Every CIM answer is a 200 with these headers: a writer may send them
    // before the document is complete.
    cimAnswer(res, std::string());
    // Returns what the writer has not been given; without a writer that is the whole document.
    res->body() = m_operations.respond(request, caller, &outcome, writer ? &watched : nullptr);
    if (outcome.cutOff) {
      m_log.write(LogLevel::Warn, who + " " + HostLog::printable(request.methodName) + " " +
                                      HostLog::printable(request.nameSpace) + ": answer cut off after it began (" +
                                      HostLog::printable(outcome.description) + "); connection closed");
      return false;
    }
    if (m_log.enabled(LogLevel::Info)) {
      std::string line = who + " " + HostLog::printable(request.methodName) + " " +
                         HostLog::printable(request.nameSpace) + ": ";
      line += outcome.cimStatus == CIM_OK ? std::string("ok")
                                          : std::string(cimStatusName(outcome.cimStatus)) + " " +
                                                HostLog::printable(outcome.description);
      m_log.write(LogLevel::Info, line);
    }
    return true;
  } catch (const std::exception& e) {
    m_log.write(LogLevel::Error, who + ": request failed: " + HostLog::printable(e.what()));
    // Part of the document is already with the writer, so neither a CIM error nor a 500 can
    // replace it.
    if (watched.used()) return false;
    if (parsed) {
      try {
        // Building this document can throw as well, for instance when memory is short; the bare
        // 500 below is then the answer, as it is when parsing itself threw.
        cimAnswer(res, CimOperations::errorResponse(request, CIM_FAILED, "the host could not complete the request"));
        return true;
      } catch (...) {
      }
    }
    res->result(http::status::internal_server_error);
    // An empty body needs no further allocation and drops anything a failed attempt left there.
    res->body().clear();
    return true;
  }
}

}  // namespace CimXml
}  // namespace ZARN
