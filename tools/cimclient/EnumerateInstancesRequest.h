// The CIM-XML requests that read instances: an EnumerateInstances of one
// class and a GetInstance of one instance name, with the values of the
// operation headers that go with them.
#ifndef ZARN_TOOLS_CIMCLIENT_ENUMERATEINSTANCESREQUEST_H
#define ZARN_TOOLS_CIMCLIENT_ENUMERATEINSTANCESREQUEST_H

#include <string>
#include <vector>

#include "cimclient/CimInstance.h"

namespace ZARN {
namespace CimClient {

// An IMETHODCALL EnumerateInstances of `className` in `nameSpace`, with
// LocalOnly and IncludeQualifiers false and DeepInheritance true, so every
// property of the class and its subclasses comes. `properties`, when not
// empty, is the PropertyList: only those properties are returned.
std::string buildEnumerateInstancesRequest(const std::string& nameSpace, const std::string& className,
                                           const std::vector<std::string>& properties,
                                           const std::string& messageId);

// An IMETHODCALL GetInstance of the instance of `className` with `keys`,
// LocalOnly and IncludeQualifiers false.
std::string buildGetInstanceRequest(const std::string& nameSpace, const std::string& className,
                                    const std::vector<CimKey>& keys, const std::string& messageId);

// "CIMMethod: " the operation and "CIMObject: " the namespace, %-escaped.
std::vector<std::string> intrinsicHeaders(const std::string& operation, const std::string& nameSpace);

// The INSTANCENAME element of `className` with `keys`.
std::string instanceNameXml(const std::string& className, const std::vector<CimKey>& keys);

}  // namespace CimClient
}  // namespace ZARN

#endif
