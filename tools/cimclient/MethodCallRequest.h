// The CIM-XML request of an extrinsic method call with in-parameters, on a
// class (a static method) or on one instance.
#ifndef ZARN_TOOLS_CIMCLIENT_METHODCALLREQUEST_H
#define ZARN_TOOLS_CIMCLIENT_METHODCALLREQUEST_H

#include <string>
#include <vector>

#include "cimclient/CimInstance.h"

namespace ZARN {
namespace CimClient {

struct ParamValue {
  std::string name;
  std::string type;  // "string", "uint32", "sint8", "datetime", "boolean", ...
  std::string value;
};

// A METHODCALL of `method` on the class `className` when `keys` is empty,
// else on its instance with those keys, in `nameSpace`.
std::string buildMethodCallRequest(const std::string& nameSpace, const std::string& className,
                                   const std::vector<CimKey>& keys, const std::string& method,
                                   const std::vector<ParamValue>& params, const std::string& messageId);

// "CIMMethod: " the method and "CIMObject: " the local path
// ("root/cimv2:Class.Key=\"value\""), both %-escaped.
std::vector<std::string> methodCallHeaders(const std::string& nameSpace, const std::string& className,
                                           const std::vector<CimKey>& keys, const std::string& method);

}  // namespace CimClient
}  // namespace ZARN

#endif
