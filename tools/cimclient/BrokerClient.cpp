/*
 * Resolves the stack's settings into an endpoint and credentials, then sends CIM-XML bodies there
 * and sorts each result into an outcome. Credentials handed over must arrive before open(), and
 * open() must succeed before post(), which only reads the stored state and so can be repeated. The
 * password stays in one member that is wiped on replacement and destruction.
 */
#include "cimclient/BrokerClient.h"

#include "cimclient/PasswordFile.h"
#include "zarn/Logging.h"

namespace ZARN {
namespace CimClient {

BrokerClient::~BrokerClient() { wipe(m_password); }

void BrokerClient::useCredentials(const std::string& user, std::string& password) {
  wipe(m_password);
  // Swapping moves the password in without leaving a second copy; the caller's string is left with
  // the old, already wiped content.
  m_password.swap(password);
  wipe(password);
  m_givenUser = user;
  m_givenCredentials = true;
}

bool BrokerClient::open(std::string& error) {
  // Opening again must not keep a password from an earlier file, as the new settings may name
  // none. A password handed over has no file to be read from again, so it stays.
  if (!m_givenCredentials) wipe(m_password);
  if (!loadBrokerSettings(m_settings, error) || !endpointUrl(m_settings.url, m_endpoint, error))
    return false;
  if (m_givenCredentials) {
    m_settings.user = m_givenUser;
    m_settings.passwordFile.clear();
  }
  if (!m_settings.tlsVerify && m_endpoint.compare(0, 8, "https://") == 0 && g_zarn_log_level <= ZARN_LOG_WARN)
    zarn_log_message(ZARN_LOG_WARN, nullptr, __FILE__, __LINE__, __func__,
                     ("cim_tls_verify is false: the certificate of " + m_endpoint +
                      " is not checked, so anyone in between may read the password")
                         .c_str());
  // The file is read only when no credentials were given and both a user and a file are set. A
  // user without a file goes on with an empty password.
  return m_givenCredentials || m_settings.user.empty() || m_settings.passwordFile.empty() ||
         readPasswordFile(m_settings.passwordFile, m_password, error);
}

CallOutcome BrokerClient::post(const std::vector<std::string>& operationHeaders,
                               const std::string& body, long timeLimitMilliseconds) const {
  HttpRequest request;
  request.url = m_endpoint;
  request.headers = {"Content-Type: application/xml; charset=utf-8", "CIMProtocolVersion: 1.0",
                     "CIMOperation: MethodCall"};
  request.headers.insert(request.headers.end(), operationHeaders.begin(), operationHeaders.end());
  request.headers.push_back("Expect:");  // no "100 Continue" round trip
  request.body = body;
  request.authenticate = !m_settings.user.empty();
  request.user = m_settings.user;
  request.password = m_password;
  request.caFile = m_settings.caFile;
  request.verifyPeer = m_settings.tlsVerify;
  request.connectTimeoutSeconds = m_settings.connectTimeoutSeconds;
  request.timeoutSeconds = m_settings.timeoutSeconds;
  request.timeLimitMilliseconds = timeLimitMilliseconds;

  CallOutcome outcome;
  std::string error;
  bool answered = httpPost(request, outcome.response, error);
  // The request held its own copy; the member stays for the next call.
  wipe(request.password);
  if (!answered) {
    outcome.failure = "CONNECTION_ERROR";
    outcome.message = error + " (" + request.url + ")";
    outcome.status = kExitConnection;
  } else if (outcome.response.tooLarge) {
    // Checked before the HTTP status, or an oversized answer with status 200 would pass as a
    // success.
    outcome.failure = "INVALID_RESPONSE";
    outcome.message = "the response is larger than " + std::to_string(kMaxResponseSize) + " bytes";
    outcome.status = kExitBadResponse;
  } else if (outcome.response.status != 200) {
    outcome.failure = "HTTP_ERROR";
    outcome.message = std::to_string(outcome.response.status);
    if (!outcome.response.reason.empty()) outcome.message += " " + outcome.response.reason;
    if (!outcome.response.cimError.empty())
      outcome.message += " (CIMError: " + outcome.response.cimError + ")";
    outcome.status = kExitBadResponse;
  }
  return outcome;
}

}  // namespace CimClient
}  // namespace ZARN
