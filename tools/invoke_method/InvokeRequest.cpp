/*
 * Builds the CIM-XML document for a method call and the two header values that accompany it.
 * Headers and body come from the same ObjectPath, so both name the same target.
 */
#include "invoke_method/InvokeRequest.h"

#include "cimclient/CimXml.h"

namespace ZARN {
namespace Invoke {

using CimClient::localNamespacePath;
using CimClient::percentEncode;
using CimClient::requestHead;
using CimClient::requestTail;
using CimClient::xmlEscape;

namespace {

// String leaves the switch and shares the final return.
const char* valueType(KeyType type) {
  switch (type) {
    case KeyType::Boolean:
      return "boolean";
    case KeyType::Numeric:
      return "numeric";
    case KeyType::String:
      break;
  }
  return "string";
}

}  // namespace

std::string cimObjectHeader(const ObjectPath& path) {
  // False leaves the host out, as the XML below does too.
  return percentEncode(formatObjectPath(path, false));
}

std::string cimMethodHeader(const std::string& method) { return percentEncode(method); }

std::string buildInvokeMethodRequest(const ObjectPath& path, const std::string& method,
                                     const std::string& messageId) {
  std::string xml = requestHead(messageId);
  xml += "<METHODCALL NAME=\"" + xmlEscape(method) + "\">";
  // The two branches differ in the wrapper element and in the keys, which only an instance has.
  if (path.isClass()) {
    xml += "<LOCALCLASSPATH>";
    xml += localNamespacePath(path.nameSpace);
    xml += "<CLASSNAME NAME=\"" + xmlEscape(path.className) + "\"/>";
    xml += "</LOCALCLASSPATH>";
  } else {
    xml += "<LOCALINSTANCEPATH>";
    xml += localNamespacePath(path.nameSpace);
    xml += "<INSTANCENAME CLASSNAME=\"" + xmlEscape(path.className) + "\">";
    for (const KeyBinding& key : path.keys) {
      xml += "<KEYBINDING NAME=\"" + xmlEscape(key.name) + "\">";
      xml += "<KEYVALUE VALUETYPE=\"" + std::string(valueType(key.type)) + "\">";
      // Key values are held unescaped, so a value such as a<b has to be escaped here to keep the
      // document well formed.
      xml += xmlEscape(key.value);
      xml += "</KEYVALUE></KEYBINDING>";
    }
    xml += "</INSTANCENAME>";
    xml += "</LOCALINSTANCEPATH>";
  }
  xml += "</METHODCALL>" + requestTail();
  return xml;
}

}  // namespace Invoke
}  // namespace ZARN
