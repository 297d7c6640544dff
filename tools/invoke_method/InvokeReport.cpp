/*
 * Turns a parsed response into the tool's output lines and its exit status; both functions branch
 * on the same refused flag, so text and status agree.
 */
#include "invoke_method/InvokeReport.h"

#include "cimclient/CimStatus.h"

namespace ZARN {
namespace Invoke {

std::string formatMethodResponse(const MethodResponse& response) {
  if (response.refused) {
    // The broker's own description wins; the standard text for the code fills in when it sent
    // none.
    std::string description = response.errorDescription.empty()
                                  ? CimClient::cimStatusDescription(response.errorCode)
                                  : response.errorDescription;
    return formatFailure(CimClient::cimStatusName(response.errorCode), description);
  }
  std::string text = "ReturnValue=" + oneLine(response.returnValue.text) + "\n";
  for (const ReturnedValue& out : response.outParameters)
    text += oneLine(out.name) + "=" + oneLine(out.text) + "\n";
  return text;
}

ExitStatus exitStatusOf(const MethodResponse& response) {
  return response.refused ? kExitRefused : kExitSuccess;
}

}  // namespace Invoke
}  // namespace ZARN
