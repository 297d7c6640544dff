// The CIM-XML request of an EnumerateInstanceNames of one class, and the
// values of the operation headers that go with it.
#ifndef ZARN_TOOLS_CIMCLIENT_ENUMERATENAMESREQUEST_H
#define ZARN_TOOLS_CIMCLIENT_ENUMERATENAMESREQUEST_H

#include <string>
#include <vector>

namespace ZARN {
namespace CimClient {

// The whole request document: an IMETHODCALL EnumerateInstanceNames in
// `nameSpace` ("root/cimv2") with the ClassName parameter `className`.
std::string buildEnumerateInstanceNamesRequest(const std::string& nameSpace,
                                               const std::string& className,
                                               const std::string& messageId);

// "CIMMethod: EnumerateInstanceNames" and "CIMObject: " the namespace,
// %-escaped.
std::vector<std::string> enumerateInstanceNamesHeaders(const std::string& nameSpace);

}  // namespace CimClient
}  // namespace ZARN

#endif
