#include "zarnctl/Connection.h"

#include <cstdlib>

#include "cimclient/BrokerSettings.h"
#include "cimclient/FailureLine.h"
#include "cimclient/HttpTransport.h"
#include "cimclient/PasswordFile.h"

namespace ZARN {
namespace Ctl {

using CimClient::formatFailure;

Connection::~Connection() { CimClient::wipe(m_password); }

bool Connection::open(const ConnectionOptions& options, std::string& failure) {
  m_options = options;
  CimClient::wipe(m_password);
  std::string error;
  // The host of the settings comes with their CA file; a --url stands alone.
  if (m_options.url.empty()) {
    CimClient::BrokerSettings settings;
    if (!CimClient::loadBrokerSettings(settings, error)) {
      failure = formatFailure("SETTINGS_ERROR", error);
      return false;
    }
    m_options.url = settings.url;
    if (m_options.caFile.empty()) m_options.caFile = settings.caFile;
  }
  if (!CimClient::endpointUrl(m_options.url, m_endpoint, error)) {
    failure = formatFailure("USAGE_ERROR", "--url: " + error);
    return false;
  }
  if (!m_options.passwordFile.empty()) {
    if (!CimClient::readPasswordFile(m_options.passwordFile, m_password, error)) {
      failure = formatFailure("USAGE_ERROR", "--password-file: " + error);
      return false;
    }
  } else if (const char* fromEnvironment = std::getenv("ZARN_PASSWORD")) {
    m_password = fromEnvironment;
  }
  return true;
}

Reply Connection::post(const std::vector<std::string>& operationHeaders, const std::string& body) const {
  CimClient::HttpRequest request;
  request.url = m_endpoint;
  request.headers = {"Content-Type: application/xml; charset=utf-8", "CIMProtocolVersion: 1.0",
                     "CIMOperation: MethodCall"};
  request.headers.insert(request.headers.end(), operationHeaders.begin(), operationHeaders.end());
  request.headers.push_back("Expect:");
  request.body = body;
  request.authenticate = !m_options.user.empty();
  request.user = m_options.user;
  request.password = m_password;
  request.caFile = m_options.caFile;
  request.verifyPeer = !m_options.insecure;
  request.connectTimeoutSeconds = CimClient::kDefaultConnectTimeoutSeconds;
  request.timeoutSeconds = CimClient::kDefaultTimeoutSeconds;

  Reply reply;
  CimClient::HttpResponse response;
  std::string error;
  const bool answered = CimClient::httpPost(request, response, error);
  CimClient::wipe(request.password);
  if (!answered) {
    reply.code = kUnreachable;
    reply.failure = formatFailure("CONNECTION_ERROR", error + " (" + m_endpoint + ")");
  } else if (response.status == 401 || response.status == 403) {
    reply.code = kUnreachable;
    reply.failure = formatFailure("LOGIN_REFUSED", std::to_string(response.status) + " " + response.reason +
                                                       (m_options.user.empty() ? " (no --user given)"
                                                                               : " (user " + m_options.user + ")"));
  } else if (response.tooLarge) {
    reply.code = kRefused;
    reply.failure = formatFailure("INVALID_RESPONSE", "the response is larger than " +
                                                          std::to_string(CimClient::kMaxResponseSize) + " bytes");
  } else if (response.status != 200) {
    std::string message = std::to_string(response.status);
    if (!response.reason.empty()) message += " " + response.reason;
    if (!response.cimError.empty()) message += " (CIMError: " + response.cimError + ")";
    reply.code = kRefused;
    reply.failure = formatFailure("HTTP_ERROR", message);
  } else {
    reply.body = std::move(response.body);
  }
  return reply;
}

}  // namespace Ctl
}  // namespace ZARN
