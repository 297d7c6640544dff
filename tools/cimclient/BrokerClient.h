// CIM-XML requests to the broker of the stack's settings (BrokerSettings.h):
// the settings and the password are read once, then any number of requests
// go out, each answered or failed in one of the few ways a client reports.
#ifndef ZARN_TOOLS_CIMCLIENT_BROKERCLIENT_H
#define ZARN_TOOLS_CIMCLIENT_BROKERCLIENT_H

#include <string>
#include <vector>

#include "cimclient/BrokerSettings.h"
#include "cimclient/ExitStatus.h"
#include "cimclient/HttpTransport.h"

namespace ZARN {
namespace CimClient {

struct CallOutcome {
  // Empty when the broker answered with HTTP 200 and a body of acceptable
  // size; otherwise "CONNECTION_ERROR" (no answer), "HTTP_ERROR" or
  // "INVALID_RESPONSE", with `message` and `status` to report.
  std::string failure;
  std::string message;
  ExitStatus status = kExitSuccess;
  HttpResponse response;

  bool answered() const { return failure.empty(); }
};

class BrokerClient {
 public:
  BrokerClient() = default;
  ~BrokerClient();  // wipes the password
  BrokerClient(const BrokerClient&) = delete;
  BrokerClient& operator=(const BrokerClient&) = delete;

  // Reads the settings and, when a user is set, the password file. False
  // with `error` when a setting, the broker address or the password file is
  // not usable; then nothing may be sent.
  bool open(std::string& error);

  // Calls as `user` with `password` instead of cim_user and its password
  // file (the scheduler hands a run its owner's session this way). Before
  // open(), which then reads no password file. Takes the password over and
  // wipes the caller's copy.
  void useCredentials(const std::string& user, std::string& password);

  const std::string& endpoint() const { return m_endpoint; }

  // Posts one request: `operationHeaders` are the headers of the operation
  // ("CIMMethod: ...", "CIMObject: ..."), the common CIM-XML headers are
  // added. `timeLimitMilliseconds`, when more than zero, cuts the call short
  // of the time-outs of the settings.
  CallOutcome post(const std::vector<std::string>& operationHeaders, const std::string& body,
                   long timeLimitMilliseconds = 0) const;

 private:
  BrokerSettings m_settings;
  std::string m_endpoint;
  std::string m_password;
  bool m_givenCredentials = false;
  std::string m_givenUser;
};

}  // namespace CimClient
}  // namespace ZARN

#endif
