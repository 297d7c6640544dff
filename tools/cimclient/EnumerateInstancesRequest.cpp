/*
 * Builds the XML bodies and operation headers for reading instances from a broker, either all of a
 * class or one by its keys. Both builders wrap their call between requestHead and requestTail,
 * which open and close the same elements and must be used as a pair. Names and key values are
 * escaped as they are written in.
 */
#include "cimclient/EnumerateInstancesRequest.h"

#include "cimclient/CimXml.h"

namespace ZARN {
namespace CimClient {

namespace {

std::string boolParam(const char* name, bool value) {
  return std::string("<IPARAMVALUE NAME=\"") + name + "\"><VALUE>" + (value ? "TRUE" : "FALSE") +
         "</VALUE></IPARAMVALUE>";
}

}  // namespace

std::string instanceNameXml(const std::string& className, const std::vector<CimKey>& keys) {
  std::string xml = "<INSTANCENAME CLASSNAME=\"" + xmlEscape(className) + "\">";
  for (const CimKey& key : keys) {
    // A key without a type is sent as "string", the same default the reader of instance names
    // applies.
    xml += "<KEYBINDING NAME=\"" + xmlEscape(key.name) + "\"><KEYVALUE VALUETYPE=\"" +
           xmlEscape(key.valueType.empty() ? std::string("string") : key.valueType) + "\">" +
           xmlEscape(key.value) + "</KEYVALUE></KEYBINDING>";
  }
  xml += "</INSTANCENAME>";
  return xml;
}

std::string buildEnumerateInstancesRequest(const std::string& nameSpace, const std::string& className,
                                           const std::vector<std::string>& properties,
                                           const std::string& messageId) {
  std::string xml = requestHead(messageId);
  xml += "<IMETHODCALL NAME=\"EnumerateInstances\">";
  xml += localNamespacePath(nameSpace);
  xml += "<IPARAMVALUE NAME=\"ClassName\"><CLASSNAME NAME=\"" + xmlEscape(className) +
         "\"/></IPARAMVALUE>";
  // Inherited properties are wanted too, hence not only the local ones; deep inheritance adds
  // those that subclasses define.
  xml += boolParam("LocalOnly", false);
  xml += boolParam("DeepInheritance", true);
  xml += boolParam("IncludeQualifiers", false);
  // An empty list leaves the parameter out, which asks for all properties. Sending an empty array
  // instead would ask for none.
  if (!properties.empty()) {
    xml += "<IPARAMVALUE NAME=\"PropertyList\"><VALUE.ARRAY>";
    for (const std::string& name : properties) xml += "<VALUE>" + xmlEscape(name) + "</VALUE>";
    xml += "</VALUE.ARRAY></IPARAMVALUE>";
  }
  xml += "</IMETHODCALL>" + requestTail();
  return xml;
}

std::string buildGetInstanceRequest(const std::string& nameSpace, const std::string& className,
                                    const std::vector<CimKey>& keys, const std::string& messageId) {
  std::string xml = requestHead(messageId);
  xml += "<IMETHODCALL NAME=\"GetInstance\">";
  xml += localNamespacePath(nameSpace);
  xml += "<IPARAMVALUE NAME=\"InstanceName\">" + instanceNameXml(className, keys) + "</IPARAMVALUE>";
  xml += boolParam("LocalOnly", false);
  xml += boolParam("IncludeQualifiers", false);
  xml += "</IMETHODCALL>" + requestTail();
  return xml;
}

std::vector<std::string> intrinsicHeaders(const std::string& operation, const std::string& nameSpace) {
  // "root/cimv2" passes unchanged, as the slash is kept; a blank would become %20.
  return {"CIMMethod: " + operation, "CIMObject: " + percentEncode(nameSpace)};
}

}  // namespace CimClient
}  // namespace ZARN
