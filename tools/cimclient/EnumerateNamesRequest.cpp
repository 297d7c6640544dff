/*
 * Builds the body and the matching operation headers for listing the instance names of a class;
 * the same namespace must go to both functions, as each states the target separately.
 */
#include "cimclient/EnumerateNamesRequest.h"

#include "cimclient/CimXml.h"

namespace ZARN {
namespace CimClient {

std::string buildEnumerateInstanceNamesRequest(const std::string& nameSpace,
                                               const std::string& className,
                                               const std::string& messageId) {
  std::string xml = requestHead(messageId);
  xml += "<IMETHODCALL NAME=\"EnumerateInstanceNames\">";
  xml += localNamespacePath(nameSpace);
  xml += "<IPARAMVALUE NAME=\"ClassName\"><CLASSNAME NAME=\"" + xmlEscape(className) +
         "\"/></IPARAMVALUE>";
  xml += "</IMETHODCALL>" + requestTail();
  return xml;
}

std::vector<std::string> enumerateInstanceNamesHeaders(const std::string& nameSpace) {
  // Slashes pass unescaped, so "root/cimv2" stays as it is, while a blank becomes %20.
  return {"CIMMethod: EnumerateInstanceNames", "CIMObject: " + percentEncode(nameSpace)};
}

}  // namespace CimClient
}  // namespace ZARN
