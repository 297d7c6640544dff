#include "invoke_method/InvokeTool.h"

#include <unistd.h>

#include "invoke_method/HttpTransport.h"
#include "invoke_method/InvokeReport.h"
#include "invoke_method/InvokeRequest.h"
#include "invoke_method/InvokeResponse.h"
#include "invoke_method/InvokeSettings.h"
#include "invoke_method/ObjectPath.h"
#include "invoke_method/PasswordFile.h"

namespace ZARN {
namespace Invoke {

const char* const kUsage =
    "Usage: zarn_invoke_method -c OBJECTPATH -m METHOD\n"
    "Invokes the extrinsic method METHOD, without parameters, on the CIM object\n"
    "OBJECTPATH, for example\n"
    "  zarn_invoke_method -c 'root/cimv2:ZARN_SchedulerService.Name=\"x\"' -m StartService\n";

namespace {

struct CommandLine {
  std::string objectPath;
  std::string method;
  bool haveObjectPath = false;
  bool haveMethod = false;
  bool help = false;
};

bool parseCommandLine(const std::vector<std::string>& arguments, CommandLine& line,
                      std::string& error) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "-h" || argument == "--help") {
      line.help = true;
      return true;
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
  return true;
}

// Holds the password for the length of the run and wipes it afterwards.
class Secret {
 public:
  Secret() = default;
  ~Secret() { wipe(m_text); }
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;
  std::string& text() { return m_text; }

 private:
  std::string m_text;
};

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

  InvokeSettings settings;
  HttpRequest request;
  if (!loadInvokeSettings(settings, error) || !endpointUrl(settings.url, request.url, error)) {
    out << formatFailure("SETTINGS_ERROR", error);
    return kExitSettings;
  }
  Secret password;
  if (!settings.user.empty() && !settings.passwordFile.empty() &&
      !readPasswordFile(settings.passwordFile, password.text(), error)) {
    out << formatFailure("SETTINGS_ERROR", error);
    return kExitSettings;
  }

  request.headers = {
      "Content-Type: application/xml; charset=utf-8",
      "CIMProtocolVersion: 1.0",
      "CIMOperation: MethodCall",
      "CIMMethod: " + cimMethodHeader(line.method),
      "CIMObject: " + cimObjectHeader(path),
      "Expect:",  // no "100 Continue" round trip
  };
  request.body = buildInvokeMethodRequest(path, line.method, std::to_string(::getpid()));
  request.authenticate = !settings.user.empty();
  request.user = settings.user;
  request.caFile = settings.caFile;
  request.connectTimeoutSeconds = settings.connectTimeoutSeconds;
  request.timeoutSeconds = settings.timeoutSeconds;
  request.password = password.text();

  HttpResponse response;
  bool answered = httpPost(request, response, error);
  wipe(request.password);
  if (!answered) {
    out << formatFailure("CONNECTION_ERROR", error + " (" + request.url + ")");
    return kExitConnection;
  }
  if (response.tooLarge) {
    out << formatFailure("INVALID_RESPONSE", "the response is larger than " +
                                                 std::to_string(kMaxResponseSize) + " bytes");
    return kExitBadResponse;
  }
  if (response.status != 200) {
    std::string message = std::to_string(response.status);
    if (!response.reason.empty()) message += " " + response.reason;
    if (!response.cimError.empty()) message += " (CIMError: " + response.cimError + ")";
    out << formatFailure("HTTP_ERROR", message);
    return kExitBadResponse;
  }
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
