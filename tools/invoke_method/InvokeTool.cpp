#include "invoke_method/InvokeTool.h"

#include <unistd.h>


#include "cimclient/BrokerClient.h"
#include "cimclient/PasswordFile.h"
#include "invoke_method/InvokeReport.h"
#include "invoke_method/InvokeRequest.h"
#include "invoke_method/InvokeResponse.h"
#include "invoke_method/ObjectPath.h"

namespace ZARN {
namespace Invoke {

const char* const kUsage =
    "Usage: zarn_invoke_method -c OBJECTPATH -m METHOD [--user NAME] [--password-fd N]\n"
    "Invokes the extrinsic method METHOD, without parameters, on the CIM object\n"
    "OBJECTPATH, for example\n"
    "  zarn_invoke_method -c 'root/cimv2:ZARN_SchedulerService.Name=\"x\"' -m StartService\n"
    "  --user NAME      call as NAME instead of cim_user (needs --password-fd)\n"
    "  --password-fd N  read the password from the open descriptor N (to its end)\n"
    "                   instead of cim_password_file\n";

namespace {

struct CommandLine {
  std::string objectPath;
  std::string method;
  bool haveObjectPath = false;
  bool haveMethod = false;
  bool help = false;
  std::string user;
  bool haveUser = false;
  int passwordFd = -1;
};

// A descriptor number: decimal digits only, 0 to 65535.
bool parseDescriptor(const std::string& text, int& fd) {
  if (text.empty() || text.size() > 5) return false;
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value > 65535) return false;
  fd = static_cast<int>(value);
  return true;
}

bool parseCommandLine(const std::vector<std::string>& arguments, CommandLine& line,
                      std::string& error) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "-h" || argument == "--help") {
      line.help = true;
      return true;
    }
    if (argument == "--user" || argument == "--password-fd") {
      if (i + 1 >= arguments.size()) {
        error = "option " + argument + " needs a value";
        return false;
      }
      const std::string& value = arguments[++i];
      if (argument == "--user") {
        if (line.haveUser || value.empty()) {
          error = line.haveUser ? "option --user given twice" : "option --user needs a user name";
          return false;
        }
        line.user = value;
        line.haveUser = true;
      } else if (line.passwordFd >= 0 || !parseDescriptor(value, line.passwordFd)) {
        error = line.passwordFd >= 0 ? "option --password-fd given twice"
                                     : "option --password-fd needs a descriptor number, not \"" + value + "\"";
        return false;
      }
      continue;
    }
    bool isPath = argument.compare(0, 2, "-c") == 0;
    bool isMethod = argument.compare(0, 2, "-m") == 0;
    if (!isPath && !isMethod) {
      error = "unexpected argument \"" + argument + "\"";
      return false;
    }
    std::string value;
    if (argument.size() > 2) {
      value = argument.substr(2);
    } else if (i + 1 < arguments.size()) {
      value = arguments[++i];
    } else {
      error = std::string("option ") + argument + " needs a value";
      return false;
    }
    bool& seen = isPath ? line.haveObjectPath : line.haveMethod;
    if (seen) {
      error = std::string("option ") + argument.substr(0, 2) + " given twice";
      return false;
    }
    seen = true;
    (isPath ? line.objectPath : line.method) = value;
  }
  if (!line.haveObjectPath) {
    error = "missing -c OBJECTPATH";
    return false;
  }
  if (!line.haveMethod) {
    error = "missing -m METHOD";
    return false;
  }
  if (line.haveUser && line.passwordFd < 0) {
    error = "--user needs --password-fd";
    return false;
  }
  return true;
}

}  // namespace

int runInvokeMethod(const std::vector<std::string>& arguments, std::ostream& out) {
  CommandLine line;
  std::string error;
  if (!parseCommandLine(arguments, line, error)) {
    out << formatFailure("USAGE_ERROR", error) << kUsage;
    return kExitUsage;
  }
  if (line.help) {
    out << kUsage;
    return kExitSuccess;
  }
  if (!isCimName(line.method)) {
    out << formatFailure("USAGE_ERROR", "\"" + line.method + "\" is not a method name");
    return kExitUsage;
  }
  ObjectPath path;
  if (!parseObjectPath(line.objectPath, path, error)) {
    out << formatFailure("INVALID_OBJECT_PATH", error);
    return kExitUsage;
  }

  CimClient::BrokerClient broker;
  if (line.passwordFd >= 0) {
    std::string password;
    if (!CimClient::readPasswordFd(line.passwordFd, password, error)) {
      out << formatFailure("SETTINGS_ERROR", error);
      return kExitSettings;
    }
    std::string user = line.user;
    if (!line.haveUser) {
      // The configured user, with the password handed over.
      CimClient::BrokerSettings settings;
      if (!CimClient::loadBrokerSettings(settings, error)) {
        CimClient::wipe(password);
        out << formatFailure("SETTINGS_ERROR", error);
        return kExitSettings;
      }
      user = settings.user;
    }
    broker.useCredentials(user, password);
  }
  if (!broker.open(error)) {
    out << formatFailure("SETTINGS_ERROR", error);
    return kExitSettings;
  }
  CimClient::CallOutcome outcome = broker.post(
      {"CIMMethod: " + cimMethodHeader(line.method), "CIMObject: " + cimObjectHeader(path)},
      buildInvokeMethodRequest(path, line.method, std::to_string(::getpid())));
  if (!outcome.answered()) {
    out << formatFailure(outcome.failure, outcome.message);
    return outcome.status;
  }
  const CimClient::HttpResponse& response = outcome.response;
  MethodResponse result;
  if (!parseInvokeMethodResponse(response.body, line.method, result, error)) {
    if (!response.cimError.empty()) error += " (CIMError: " + response.cimError + ")";
    out << formatFailure("INVALID_RESPONSE", error);
    return kExitBadResponse;
  }
  out << formatMethodResponse(result);
  return exitStatusOf(result);
}

}  // namespace Invoke
}  // namespace ZARN
