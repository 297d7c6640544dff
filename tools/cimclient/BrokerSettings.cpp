/*
 * Builds a BrokerSettings from two sources, the settings file and the environment, with the
 * environment winning. loadBrokerSettings() reads the file into a map and passes it, with a getenv
 * wrapper, to resolveBrokerSettings(), which does the merging and checking without touching the
 * file or the process environment itself. Checking stops at the first bad value, so `error` names
 * one setting, and `settings` may then be only partly filled.
 */
#include "cimclient/BrokerSettings.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "zarn/Config.h"
#include "zarn/InstallRoot.h"

namespace ZARN {
namespace CimClient {

const char* const kDefaultBrokerUrl = "http://localhost:5988";
const long kDefaultConnectTimeoutSeconds = 10;
const long kDefaultTimeoutSeconds = 300;
const long kMaxTimeoutSeconds = 86400;

namespace {

// A variable that is set wins even when empty, which lets the environment cancel a value from the
// file: the callers treat the empty text as the default. A property found in neither place gives
// the empty text too.
std::string lookup(const std::map<std::string, std::string>& fileValues,
                   const EnvironmentLookup& environment, const char* property,
                   const char* variable) {
  if (const char* value = environment(variable)) return value;
  auto found = fileValues.find(property);
  return found != fileValues.end() ? found->second : std::string();
}

// Accepts digits only, so a sign, blank or decimal point is refused. `seconds` is left alone on
// failure.
bool parseSeconds(const std::string& text, long fallback, const char* property,
                  const char* variable, long& seconds, std::string& error) {
  if (text.empty()) {
    seconds = fallback;
    return true;
  }
  long value = 0;
  // Six characters are enough for the maximum of 86400 and keep `value` at 999999 or less, so the
  // sum cannot overflow a long. "000010" gives 10, while "0000010" is refused for its length.
  bool valid = text.size() <= 6;
  for (char c : text) {
    if (c < '0' || c > '9') valid = false;
    if (valid) value = value * 10 + (c - '0');
  }
  if (!valid || value < 1 || value > kMaxTimeoutSeconds) {
    error = std::string("\"") + property + "\" (or " + variable + ") must be a whole number of " +
            "seconds from 1 to " + std::to_string(kMaxTimeoutSeconds) + ", not \"" + text + "\"";
    return false;
  }
  seconds = value;
  return true;
}

}  // namespace

std::string brokerSettingsPath() { return installPath("etc/zarn/zarn.xml"); }

bool resolveBrokerSettings(const std::map<std::string, std::string>& fileValues,
                           const EnvironmentLookup& environment, BrokerSettings& settings,
                           std::string& error) {
  // Starts from the defaults, so nothing from an earlier load survives and tlsVerify is true
  // unless the text is exactly "false". "False" or "0" is an error, not a way to turn the check
  // off.
  settings = BrokerSettings();
  settings.url = lookup(fileValues, environment, "cim_url", "ZARN_CIM_URL");
  if (settings.url.empty()) settings.url = kDefaultBrokerUrl;
  settings.user = lookup(fileValues, environment, "cim_user", "ZARN_CIM_USER");
  settings.passwordFile =
      lookup(fileValues, environment, "cim_password_file", "ZARN_CIM_PASSWORD_FILE");
  settings.caFile = lookup(fileValues, environment, "cim_ca_file", "ZARN_CIM_CA_FILE");
  const std::string verify = lookup(fileValues, environment, "cim_tls_verify", "ZARN_CIM_TLS_VERIFY");
  if (verify == "false") {
    settings.tlsVerify = false;
  } else if (!verify.empty() && verify != "true") {
    error = "\"cim_tls_verify\" (or ZARN_CIM_TLS_VERIFY) must be true or false, not \"" + verify + "\"";
    return false;
  }
  return parseSeconds(lookup(fileValues, environment, "cim_connect_timeout",
                             "ZARN_CIM_CONNECT_TIMEOUT"),
                      kDefaultConnectTimeoutSeconds, "cim_connect_timeout",
                      "ZARN_CIM_CONNECT_TIMEOUT", settings.connectTimeoutSeconds, error) &&
         parseSeconds(lookup(fileValues, environment, "cim_timeout", "ZARN_CIM_TIMEOUT"),
                      kDefaultTimeoutSeconds, "cim_timeout", "ZARN_CIM_TIMEOUT",
                      settings.timeoutSeconds, error);
}

bool loadBrokerSettings(BrokerSettings& settings, std::string& error) {
  std::map<std::string, std::string> values;
  const std::string path = brokerSettingsPath();
  struct stat status;
  // Only ENOENT counts as a missing file. Any other stat failure, such as a directory that may not
  // be searched, goes on to addFile(), so that an unreadable file is not silently replaced by the
  // defaults.
  bool present = ::stat(path.c_str(), &status) == 0 || errno != ENOENT;
  if (present) {
    Config config;
    if (!config.addFile(path, true)) {
      error = "cannot load the settings file " + path;
      return false;
    }
    config.getValues(values);
  }
  return resolveBrokerSettings(values, [](const char* name) { return std::getenv(name); },
                               settings, error);
}

}  // namespace CimClient
}  // namespace ZARN
