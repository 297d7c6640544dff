// What the tool prints and the exit status it ends with.
//
// The scheduler keeps the tool's standard output as the job's status text, so
// every outcome is a few short plain lines there:
//
//   ReturnValue=0            the call was made; one "Name=value" line
//   Name=value               follows for each out parameter
//
//   CIM_ERR_NOT_FOUND: The requested object cannot be found
//                            the broker refused the call
//
//   CONNECTION_ERROR: ...    no answer came (refused, time-out, TLS)
//   HTTP_ERROR: 401 Unauthorized
//   INVALID_RESPONSE: ...    the answer is not a method response
//   INVALID_OBJECT_PATH: ... USAGE_ERROR: ... SETTINGS_ERROR: ...
//                            nothing was sent
//
// Line breaks inside a value or description are written as "\n" and "\r",
// so each value stays on its own line.
#ifndef ZARN_TOOLS_INVOKE_METHOD_INVOKEREPORT_H
#define ZARN_TOOLS_INVOKE_METHOD_INVOKEREPORT_H

#include <string>

#include "invoke_method/InvokeResponse.h"

namespace ZARN {
namespace Invoke {

enum ExitStatus {
  kExitSuccess = 0,      // the method was invoked; its return value is printed
  kExitRefused = 1,      // the broker answered with a CIM error
  kExitUsage = 2,        // bad command line or object path; nothing sent
  kExitSettings = 3,     // bad settings or password file; nothing sent
  kExitConnection = 4,   // the broker could not be reached or did not answer in time
  kExitBadResponse = 5,  // the broker answered with an HTTP error or an unreadable response
};

// The lines for a parsed method response, each ending in "\n".
std::string formatMethodResponse(const MethodResponse& response);

// "KIND: message\n", with line breaks in the message escaped.
std::string formatFailure(const std::string& kind, const std::string& message);

// The exit status for a parsed method response.
ExitStatus exitStatusOf(const MethodResponse& response);

// `text` with CR and LF written as "\r" and "\n".
std::string oneLine(const std::string& text);

}  // namespace Invoke
}  // namespace ZARN

#endif
