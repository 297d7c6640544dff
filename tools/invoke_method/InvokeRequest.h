// The CIM-XML request of an extrinsic method call without parameters, and the
// values of the CIM operation headers that go with it.
#ifndef ZARN_TOOLS_INVOKE_METHOD_INVOKEREQUEST_H
#define ZARN_TOOLS_INVOKE_METHOD_INVOKEREQUEST_H

#include <string>

#include "invoke_method/ObjectPath.h"

namespace ZARN {
namespace Invoke {

// The whole request document: a METHODCALL of `method` on the instance
// (LOCALINSTANCEPATH) or, for a path without keys, on the class
// (LOCALCLASSPATH). The host part of `path` is not part of the request.
std::string buildInvokeMethodRequest(const ObjectPath& path, const std::string& method,
                                     const std::string& messageId);

// The value of the "CIMObject" header: the local path, %-escaped.
std::string cimObjectHeader(const ObjectPath& path);

// The value of the "CIMMethod" header: the method name, %-escaped.
std::string cimMethodHeader(const std::string& method);

}  // namespace Invoke
}  // namespace ZARN

#endif
