// Where and how the stack's CIM clients (the method-invocation tool and the
// scheduler wake command) reach the broker.
//
// The settings live in the stack's logging settings file
// ("etc/zarn/zarn.xml" under the installation root) next to "log_level" and
// "log_file"; each has an environment variable that overrides the file when
// it is set, even to the empty text:
//
//   property              environment                  default
//   cim_url               ZARN_CIM_URL                 http://localhost:5988
//   cim_user              ZARN_CIM_USER                (none: no authentication)
//   cim_password_file     ZARN_CIM_PASSWORD_FILE       (none: empty password)
//   cim_ca_file           ZARN_CIM_CA_FILE             (the system's CA store)
//   cim_tls_verify        ZARN_CIM_TLS_VERIFY          true (false: an https broker's
//                                                      certificate is not checked)
//   cim_connect_timeout   ZARN_CIM_CONNECT_TIMEOUT     10 (seconds)
//   cim_timeout           ZARN_CIM_TIMEOUT             300 (seconds, whole call)
//
// An empty value means the default. The password itself is never a setting:
// it is read from the password file (see PasswordFile.h).
#ifndef ZARN_TOOLS_CIMCLIENT_BROKERSETTINGS_H
#define ZARN_TOOLS_CIMCLIENT_BROKERSETTINGS_H

#include <functional>
#include <map>
#include <string>

namespace ZARN {
namespace CimClient {

struct BrokerSettings {
  std::string url;
  std::string user;
  std::string passwordFile;
  std::string caFile;
  bool tlsVerify = true;
  long connectTimeoutSeconds = 0;
  long timeoutSeconds = 0;
};

extern const char* const kDefaultBrokerUrl;
extern const long kDefaultConnectTimeoutSeconds;
extern const long kDefaultTimeoutSeconds;
extern const long kMaxTimeoutSeconds;

// Looks up an environment variable; null when it is not set.
using EnvironmentLookup = std::function<const char*(const char*)>;

// The settings from the values of the settings file and the environment.
// False with `error` naming the setting when a time-out is not a whole number
// of seconds from 1 to kMaxTimeoutSeconds, or cim_tls_verify is not
// "true" or "false".
bool resolveBrokerSettings(const std::map<std::string, std::string>& fileValues,
                           const EnvironmentLookup& environment, BrokerSettings& settings,
                           std::string& error);

// Reads the settings file of the installation root (a missing file gives the
// defaults) and the process environment. False with `error` when the file
// exists but cannot be loaded, or a value is not valid.
bool loadBrokerSettings(BrokerSettings& settings, std::string& error);

// The path of the settings file.
std::string brokerSettingsPath();

}  // namespace CimClient
}  // namespace ZARN

#endif
