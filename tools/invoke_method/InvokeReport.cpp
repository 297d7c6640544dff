#include "invoke_method/InvokeReport.h"

#include "invoke_method/CimStatus.h"

namespace ZARN {
namespace Invoke {

std::string oneLine(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else
      out += c;
  }
  return out;
}

std::string formatFailure(const std::string& kind, const std::string& message) {
  return kind + ": " + oneLine(message) + "\n";
}

std::string formatMethodResponse(const MethodResponse& response) {
  if (response.refused) {
    std::string description = response.errorDescription.empty()
                                  ? cimStatusDescription(response.errorCode)
                                  : response.errorDescription;
    return formatFailure(cimStatusName(response.errorCode), description);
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
