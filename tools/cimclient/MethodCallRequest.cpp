#include "cimclient/MethodCallRequest.h"

#include "cimclient/CimXml.h"
#include "cimclient/EnumerateInstancesRequest.h"

namespace ZARN {
namespace CimClient {

std::string buildMethodCallRequest(const std::string& nameSpace, const std::string& className,
                                   const std::vector<CimKey>& keys, const std::string& method,
                                   const std::vector<ParamValue>& params, const std::string& messageId) {
  std::string xml = requestHead(messageId);
  xml += "<METHODCALL NAME=\"" + xmlEscape(method) + "\">";
  if (keys.empty()) {
    xml += "<LOCALCLASSPATH>" + localNamespacePath(nameSpace) + "<CLASSNAME NAME=\"" +
           xmlEscape(className) + "\"/></LOCALCLASSPATH>";
  } else {
    xml += "<LOCALINSTANCEPATH>" + localNamespacePath(nameSpace) + instanceNameXml(className, keys) +
           "</LOCALINSTANCEPATH>";
  }
  for (const ParamValue& param : params)
    xml += "<PARAMVALUE NAME=\"" + xmlEscape(param.name) + "\" PARAMTYPE=\"" + xmlEscape(param.type) +
           "\"><VALUE>" + xmlEscape(param.value) + "</VALUE></PARAMVALUE>";
  xml += "</METHODCALL>" + requestTail();
  return xml;
}

std::vector<std::string> methodCallHeaders(const std::string& nameSpace, const std::string& className,
                                           const std::vector<CimKey>& keys, const std::string& method) {
  std::string object = nameSpace + ":" + className;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    object += i == 0 ? "." : ",";
    object += keys[i].name + "=";
    if (keys[i].valueType.empty() || keys[i].valueType == "string") {
      object += '"';
      for (char c : keys[i].value) {
        if (c == '"' || c == '\\') object += '\\';
        object += c;
      }
      object += '"';
    } else {
      object += keys[i].value;
    }
  }
  return {"CIMMethod: " + percentEncode(method), "CIMObject: " + percentEncode(object)};
}

}  // namespace CimClient
}  // namespace ZARN
