// Reading the CIM-XML response to an extrinsic method call: either the
// method's return value and out parameters (METHODRESPONSE with RETURNVALUE
// and PARAMVALUE elements) or the broker's refusal (METHODRESPONSE with
// ERROR).
#ifndef ZARN_TOOLS_INVOKE_METHOD_INVOKERESPONSE_H
#define ZARN_TOOLS_INVOKE_METHOD_INVOKERESPONSE_H

#include <string>
#include <vector>

namespace ZARN {
namespace Invoke {

// A value as text: scalars as sent, arrays as their elements joined with ",",
// references in object path form, embedded instances as "instance of"
// and the class name.
struct ReturnedValue {
  std::string name;  // empty for the return value
  std::string text;
  bool null = true;
};

struct MethodResponse {
  bool refused = false;  // the broker answered with ERROR
  long errorCode = 0;
  std::string errorDescription;  // as sent; may be empty
  ReturnedValue returnValue;
  std::vector<ReturnedValue> outParameters;  // in document order
};

// Parses the response `body` to a call of `method`. False with `error` set
// when the body is not such a response (empty, not XML, no METHODRESPONSE, a
// response to another method, an ERROR without a numeric CODE).
bool parseInvokeMethodResponse(const std::string& body, const std::string& method,
                               MethodResponse& response, std::string& error);

}  // namespace Invoke
}  // namespace ZARN

#endif
