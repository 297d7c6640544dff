/*
 * Runs one method call from arguments to exit status. The command line, method name and object
 * path are checked before the settings are opened, so a mistyped call ends without contacting the
 * broker. Then the request is posted, the answer parsed and the report written. Each stage that
 * fails prints its own failure line and returns at once with the matching status.
 */
#include "invoke_method/InvokeTool.h"

#include <unistd.h>

#include "cimclient/BrokerClient.h"
#include "invoke_method/InvokeReport.h"
#include "invoke_method/InvokeRequest.h"
#include "invoke_method/InvokeResponse.h"
#include "invoke_method/ObjectPath.h"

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

// Accepts the two options in either order, with the value attached or as the next argument. Help
// ends the scan at once, so it works without the required options.
bool parseCommandLine(const std::vector<std::string>& arguments, CommandLine& line,
                      std::string& error) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "-h" || argument == "--help") {
      line.help = true;
      return true;
    }
    // Compares the first two characters only, so "-croot/cimv2:X" is taken as "-c" with the value
    // "root/cimv2:X".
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
      // Consumes the next argument whatever it looks like: in "-c -m", the path is "-m".
      value = arguments[++i];
    } else {
      error = std::string("option ") + argument + " needs a value";
      return false;
    }
    // A reference to the flag of the option at hand, so one test and one assignment serve both.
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

}  // namespace

int runInvokeMethod(const std::vector<std::string>& arguments, std::ostream& out) {
  CommandLine line;
  std::string error;
  if (!parseCommandLine(arguments, line, error)) {
    out << formatFailure("USAGE_ERROR", error) << kUsage;
    return kExitUsage;
  }
  // Help has to come before the checks below, as method and path may still be empty.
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
  if (!broker.open(error)) {
    out << formatFailure("SETTINGS_ERROR", error);
    return kExitSettings;
  }
  // The process id serves as the message id of this single request.
  CimClient::CallOutcome outcome = broker.post(
      {"CIMMethod: " + cimMethodHeader(line.method), "CIMObject: " + cimObjectHeader(path)},
      buildInvokeMethodRequest(path, line.method, std::to_string(::getpid())));
  // Without an answer to parse, the outcome already carries the failure word, the message and the
  // exit status.
  if (!outcome.answered()) {
    out << formatFailure(outcome.failure, outcome.message);
    return outcome.status;
  }
  const CimClient::HttpResponse& response = outcome.response;
  MethodResponse result;
  if (!parseInvokeMethodResponse(response.body, line.method, result, error)) {
    // The CIMError header can explain a body that is not a method response, so it is added to the
    // parse error.
    if (!response.cimError.empty()) error += " (CIMError: " + response.cimError + ")";
    out << formatFailure("INVALID_RESPONSE", error);
    return kExitBadResponse;
  }
  out << formatMethodResponse(result);
  return exitStatusOf(result);
}

}  // namespace Invoke
}  // namespace ZARN
