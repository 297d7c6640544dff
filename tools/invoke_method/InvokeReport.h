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

#include "cimclient/ExitStatus.h"
#include "cimclient/FailureLine.h"
#include "invoke_method/InvokeResponse.h"

namespace ZARN {
namespace Invoke {

// The tool ends with the exit statuses all the stack's CIM clients share.
using CimClient::ExitStatus;
using CimClient::kExitBadResponse;
using CimClient::kExitConnection;
using CimClient::kExitRefused;
using CimClient::kExitSettings;
using CimClient::kExitSuccess;
using CimClient::kExitUsage;
// Failures are written the way all of them write them.
using CimClient::formatFailure;
using CimClient::oneLine;

// The lines for a parsed method response, each ending in "\n".
std::string formatMethodResponse(const MethodResponse& response);

// The exit status for a parsed method response.
ExitStatus exitStatusOf(const MethodResponse& response);

}  // namespace Invoke
}  // namespace ZARN

#endif
